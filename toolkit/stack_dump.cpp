#include "toolkit/stack_dump.h"

#include <windows.h>

#include <dbghelp.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "portable/utf.h"

namespace vornelix::toolkit {
namespace {

std::string toUtf8(const wchar_t* units, std::size_t count) {
    return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(units), count));
}

std::string hex(std::uintptr_t value) {
    char buffer[2 + 2 * sizeof(value) + 1];
    std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(value));
    return buffer;
}

// The debug helper reads the symbols of every loaded module; doing that once per
// process is enough, and a failure only means frames without names.
bool symbolsReady() {
    static const bool ready = [] {
        SymSetOptions(SymGetOptions() | SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS);
        return SymInitializeW(GetCurrentProcess(), nullptr, TRUE) != FALSE;
    }();
    return ready;
}

// "name.dll+0x1234", the module that holds the address, or the bare address.
std::string moduleAndOffset(std::uintptr_t address) {
    HMODULE module = nullptr;
    // UNCHANGED_REFCOUNT: only a look-up; the module stays loaded because its code runs.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(address), &module) ||
        reinterpret_cast<std::uintptr_t>(module) > address) {
        return hex(address);
    }
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring_view name(path, length);
    if (const auto slash = name.find_last_of(L"\\/"); slash != std::wstring_view::npos) {
        name.remove_prefix(slash + 1);
    }
    const std::string base = name.empty() ? std::string("?") : toUtf8(name.data(), name.size());
    return base + "+" + hex(address - reinterpret_cast<std::uintptr_t>(module));
}

// " name+0x12" when the debug helper knows the symbol, else nothing. A frame is a
// return address, which lies in the next function when the call was the last
// instruction of its own: the call's last byte is looked up, and the displacement
// shown is again that of the return address.
std::string symbolAt(std::uintptr_t returnAddress) {
    const std::uintptr_t address = returnAddress - 1;
    if (!symbolsReady()) {
        return {};
    }
    constexpr ULONG maxName = 512;
    alignas(SYMBOL_INFOW) unsigned char storage[sizeof(SYMBOL_INFOW) + maxName * sizeof(wchar_t)] = {};
    auto* symbol = reinterpret_cast<SYMBOL_INFOW*>(storage);
    symbol->SizeOfStruct = sizeof(SYMBOL_INFOW);
    symbol->MaxNameLen = maxName;
    DWORD64 displacement = 0;
    if (!SymFromAddrW(GetCurrentProcess(), address, &displacement, symbol) || symbol->NameLen == 0) {
        return {};
    }
    const std::size_t length = symbol->NameLen < maxName ? symbol->NameLen : maxName - 1;
    return " " + toUtf8(symbol->Name, length) + "+" + hex(static_cast<std::uintptr_t>(displacement) + 1);
}

}  // namespace

std::string stackDump() {
    // Frames to skip plus frames to capture must stay below 63 on older systems.
    constexpr DWORD skipped = 1;  // this function itself
    void* frames[62 - skipped];
    const WORD count = RtlCaptureStackBackTrace(skipped, static_cast<DWORD>(std::size(frames)), frames, nullptr);

    std::string dump;
    for (WORD i = 0; i < count; ++i) {
        const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
        // Past the thread's first frame some systems hand back zeros and leftovers.
        if (address == 0) {
            break;
        }
        dump += "#" + std::to_string(i) + " " + moduleAndOffset(address) + symbolAt(address) + "\n";
    }
    return dump;
}

}  // namespace vornelix::toolkit
