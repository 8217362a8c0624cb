// A small window program to test the driver's helpers on: one edit box, one button.
// Each press writes "pressed N" on standard error; the exit status is the number of presses.
#include <windows.h>

#include <cstdio>

namespace {

constexpr int editId = 100;
constexpr int buttonId = 101;
int presses = 0;

// Answers three messages and hands the rest to DefWindowProcW: WM_CREATE builds the children,
// WM_COMMAND counts presses, WM_DESTROY ends the loop.
LRESULT CALLBACK fixtureProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE, 10, 10, 200,
                        100, window, reinterpret_cast<HMENU>(editId), nullptr, nullptr);
        CreateWindowExW(0, L"BUTTON", L"press", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 120, 100, 30, window,
                        reinterpret_cast<HMENU>(buttonId), nullptr, nullptr);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == buttonId && HIWORD(wParam) == BN_CLICKED) {
            char line[32];
            // snprintf returns the length without the terminating zero, so only the line itself is
            // written; even the largest int, "pressed 2147483647\n", fits in 32 bytes.
            const int n = std::snprintf(line, sizeof line, "pressed %d\n", ++presses);
            DWORD written = 0;
            // Writing straight to the standard error handle leaves nothing waiting in a C runtime
            // buffer, so the driver's reader sees each line as soon as the press is handled.
            WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(n), &written, nullptr);
        }
        return 0;
    case WM_DESTROY:
        // The count becomes WM_QUIT's wParam, which main returns: two presses give exit status 2.
        PostQuitMessage(presses);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int main() {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    WNDCLASSW wc{};
    wc.lpfnWndProc = fixtureProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"e2e.Fixture";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassW(&wc);
    // WS_EX_CONTROLPARENT lets IsDialogMessageW move the focus with Tab between the edit box and
    // the button.
    HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, wc.lpszClassName, L"fixture", WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 400, 300, nullptr, nullptr, wc.hInstance, nullptr);
    // SW_SHOWNA shows the window without activating it; the driver brings it to the foreground
    // itself.
    ShowWindow(window, SW_SHOWNA);
    MSG msg{};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // IsDialogMessageW turns Tab into focus moves and Space on the focused button into
        // BN_CLICKED; only messages it did not take go on to the window procedures.
        if (!IsDialogMessageW(window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}
