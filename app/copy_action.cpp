// The press handler of the "copy output" button.
#include <windows.h>

#include <string>

#include "app/actions.h"
#include "app/log.h"
#include "portable/utf.h"
#include "toolkit/clipboard.h"

namespace vornelix {
namespace {

// Set while the handler's own error box is up, on the GUI thread only.
bool errorBoxShown = false;

}  // namespace

void onCopyClicked(const toolkit::TextEditHandle& outTE) {
    // The message box below runs a message loop of its own. The main window it
    // disables takes no clicks or keys, but a BM_CLICK that another program sends to
    // the button (UI Automation's Invoke does) still presses it: such a press does
    // nothing, so no second box is opened and no second entry written.
    if (errorBoxShown) {
        return;
    }
    const HWND box = outTE->edit->hwnd();
    // Read before the clipboard is opened, so it is held open only for the copy itself.
    const std::string text = toolkit::readBoxText(box);
    const auto error = toolkit::putTextOnClipboard(toolkit::clipboardWindow(), text);
    if (!error) {
        return;
    }
    // The clipboard is closed again by now; only here are the frames turned into text.
    writeLogEntry("Copy error: " + error->text());
    // The user is told the failed step; the stack is for the log only. The program
    // goes on: both boxes keep their texts and a later press tries again.
    const std::u16string shown = utf8ToUtf16("Copy error: " + error->message);
    errorBoxShown = true;
    MessageBoxW(GetAncestor(box, GA_ROOT), reinterpret_cast<const wchar_t*>(shown.c_str()), L"vornelix",
                MB_OK | MB_ICONERROR);
    errorBoxShown = false;
}

}  // namespace vornelix
