#include "toolkit/clipboard.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "portable/utf.h"
#include "toolkit/stack_dump.h"

namespace vornelix::toolkit {
namespace {

constexpr wchar_t clipboardClassName[] = L"vornelix.Clipboard";

// Made once by the first-window set-up; it lives until the process ends.
HWND theClipboardWindow = nullptr;

class WindowsClipboardApi final : public ClipboardApi {
public:
    BOOL openClipboard(HWND window) override { return OpenClipboard(window); }
    BOOL closeClipboard() override { return CloseClipboard(); }
    HGLOBAL globalAlloc(UINT flags, SIZE_T bytes) override { return GlobalAlloc(flags, bytes); }
    void* globalLock(HGLOBAL block) override { return GlobalLock(block); }
    BOOL globalUnlock(HGLOBAL block) override { return GlobalUnlock(block); }
    HGLOBAL globalFree(HGLOBAL block) override { return GlobalFree(block); }
    HANDLE setClipboardData(UINT format, HANDLE data) override { return SetClipboardData(format, data); }
    DWORD getLastError() override { return GetLastError(); }
};

// Closes the clipboard as the last step of every return once it is open: after the
// error is made and after a block that was not placed is freed.
class OpenClipboardScope {
public:
    explicit OpenClipboardScope(ClipboardApi& api) : api_(api) {}
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    ~OpenClipboardScope() { api_.closeClipboard(); }

private:
    ClipboardApi& api_;
};

// Frees the block on every return until SetClipboardData takes it, before the
// clipboard is closed: a failed press must not leak it, as the program goes on.
class OwnedBlock {
public:
    OwnedBlock(ClipboardApi& api, HGLOBAL block) : api_(api), block_(block) {}
    OwnedBlock(const OwnedBlock&) = delete;
    OwnedBlock& operator=(const OwnedBlock&) = delete;
    ~OwnedBlock() {
        if (block_ != nullptr) {
            api_.globalFree(block_);
        }
    }

    HGLOBAL get() const { return block_; }
    void release() { block_ = nullptr; }

private:
    ClipboardApi& api_;
    HGLOBAL block_;
};

// `code` must have been read right after the failed call. Only the frames are taken
// here, which costs next to nothing: the clipboard may be open, and every other
// program waits for it until it is closed.
ClipboardError makeError(std::string_view step, DWORD code) {
    std::string message(step);
    if (code != 0) {
        message += ": Error " + std::to_string(code);
    }
    return ClipboardError{std::move(message), captureStack()};
}

}  // namespace

ClipboardApi& realClipboardApi() {
    static WindowsClipboardApi api;
    return api;
}

HWND createClipboardWindow() {
    if (theClipboardWindow != nullptr) {
        return theClipboardWindow;
    }
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = clipboardClassName;
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return nullptr;
    }
    // HWND_MESSAGE: never shown, never enumerated, yet a valid owner for OpenClipboard.
    const HWND window =
        CreateWindowExW(0, clipboardClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (window == nullptr) {
        return nullptr;
    }
    // Nothing reacts to clipboard changes, so a refused registration changes nothing.
    AddClipboardFormatListener(window);
    theClipboardWindow = window;
    return window;
}

HWND clipboardWindow() {
    return theClipboardWindow;
}

std::string ClipboardError::text() const {
    return message + "\n\nStack:\n" + renderStack(stack);
}

std::optional<ClipboardError> putTextOnClipboard(HWND window, std::string_view text, ClipboardApi& api) {
    if (!api.openClipboard(window)) {
        const DWORD code = api.getLastError();
        return makeError("OpenClipboard", code);
    }
    const OpenClipboardScope open(api);

    std::u16string units = utf8ToUtf16(text);
    units.push_back(u'\0');
    const SIZE_T bytes = units.size() * sizeof(char16_t);

    const HGLOBAL allocated = api.globalAlloc(GMEM_MOVEABLE, bytes);
    if (allocated == nullptr) {
        const DWORD code = api.getLastError();
        return makeError("GlobalAlloc", code);
    }
    OwnedBlock block(api, allocated);
    void* memory = api.globalLock(block.get());
    if (memory == nullptr) {
        const DWORD code = api.getLastError();
        return makeError("GlobalLock()", code);
    }
    std::memcpy(memory, units.data(), bytes);
    api.globalUnlock(block.get());

    if (api.setClipboardData(CF_UNICODETEXT, block.get()) == nullptr) {
        const DWORD code = api.getLastError();
        return makeError("SetClipboardData", code);
    }
    // SetClipboardData owns the block now: it is neither freed nor touched again.
    block.release();
    return std::nullopt;
}

}  // namespace vornelix::toolkit
