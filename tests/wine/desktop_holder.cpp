// Keeps the desktop of a Wine prefix open while the tests run in it. With no program
// on it, Wine ends the desktop process (explorer.exe) a second after the last one
// ends, and the next test program starts it anew and waits for it: one more start
// per test, which a busy machine can make fail. Ended by winenv stop with the rest.
#include <windows.h>

#include <cstdio>

int main() {
    // Asking for the desktop window starts the desktop process and waits for it.
    if (!GetDesktopWindow()) {
        std::fputs("desktop_holder: no desktop window\n", stderr);
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    Sleep(INFINITE);
    return 0;
}
