// Putting a text on the system clipboard as Unicode text, and the hidden window
// with which the clipboard is opened.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/clipboard_api.h"
#include "toolkit/stack_dump.h"

namespace vornelix::toolkit {

// Makes the process's message-only clipboard window (once; later calls return the
// same window) and registers it as a clipboard-format listener, ignoring a failure
// of that registration. nullptr when the class or the window cannot be made.
HWND createClipboardWindow();

// The window made by createClipboardWindow; nullptr before.
HWND clipboardWindow();

struct ClipboardError {
    std::string message;  // the failed step, with ": Error <code>" when the code is not 0
    StackFrames stack;    // the call stack when the error was made

    // The message, an empty line, "Stack:" and the stack as text, lines ending in LF.
    // It looks up symbols: call it after the clipboard is closed, not while it is held.
    std::string text() const;
};

// Sets `text` (UTF-8) as the clipboard's CF_UNICODETEXT, opening the clipboard
// with `window`. Other formats on the clipboard stay: it is not emptied first.
std::optional<ClipboardError> putTextOnClipboard(HWND window, std::string_view text,
                                                 ClipboardApi& api = realClipboardApi());

}  // namespace vornelix::toolkit
