# Tests of the cross build run under Wine; tests/wine/winenv keeps one private
# environment (Xvfb, prefixes, persistent wineservers) under the build tree.
set(VORNELIX_WINE_DPIS 96 120 144 192 CACHE STRING "Screen DPIs the Wine tests run at")
set(VORNELIX_WINENV "${CMAKE_SOURCE_DIR}/tests/wine/winenv")
set(VORNELIX_WINE_STATE "${CMAKE_BINARY_DIR}/wine")

if(CMAKE_CROSSCOMPILING AND WIN32)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${VORNELIX_WINENV};run;${VORNELIX_WINE_STATE}")
endif()

# vornelix_add_test(NAME name COMMAND target [args...] [DPI dpi] [TIMEOUT s] [LABELS ...]
#                   [NO_DISPLAY])
# One ctest test; under Wine it joins the fixture that starts and stops the environment.
# Tests that use a display take turns on it: its clipboard, focus and pointer are
# shared. NO_DISPLAY marks a test that makes no window and runs beside the others.
function(vornelix_add_test)
  cmake_parse_arguments(T "NO_DISPLAY" "NAME;DPI;TIMEOUT" "COMMAND;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
  set(env ${T_ENVIRONMENT})
  if(CMAKE_CROSSCOMPILING AND WIN32)
    if(NOT T_DPI)
      set(T_DPI 96)
    endif()
    list(APPEND env "VORNELIX_DPI=${T_DPI}" "VORNELIX_WINE_STATE=${VORNELIX_WINE_STATE}")
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED wine)
    if(NOT T_NO_DISPLAY)
      set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK vornelix.display.${T_DPI})
    endif()
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}" LABELS "${T_LABELS}")
endfunction()

function(vornelix_add_wine_fixture)
  if(CMAKE_CROSSCOMPILING AND WIN32)
    # A program of ours holds each prefix's desktop open for the whole run.
    add_executable(wine_desktop_holder ${CMAKE_SOURCE_DIR}/tests/wine/desktop_holder.cpp)
    add_test(NAME wine.start COMMAND ${VORNELIX_WINENV} start ${VORNELIX_WINE_STATE} ${VORNELIX_WINE_DPIS})
    set_tests_properties(wine.start PROPERTIES
      ENVIRONMENT "VORNELIX_WINE_HOLDER=$<TARGET_FILE:wine_desktop_holder>")
    add_test(NAME wine.stop COMMAND ${VORNELIX_WINENV} stop ${VORNELIX_WINE_STATE})
    set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 600)
    set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 120)
  endif()
endfunction()
