// The multi-line text box, its handle slot, and reading and setting its text.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/control.h"
#include "toolkit/error.h"

namespace vornelix::toolkit {

class TextEdit;

// Filled by the toolkit as soon as the box exists; never emptied.
struct TextEditSlot {
    TextEdit* edit = nullptr;
};
using TextEditHandle = std::shared_ptr<TextEditSlot>;

// The box's whole text as UTF-8, up to its first zero unit.
std::string readBoxText(HWND box);

// Replaces the box's text; sends nothing when the box already holds exactly text.
// text must hold no zero byte.
std::optional<Error> setBoxText(HWND box, std::string_view text);

class TextEdit final : public Control {
public:
    explicit TextEdit(bool readOnly) : readOnly_(readOnly) {}
    ~TextEdit() override;

    // The EDIT child of parent; slot is filled as soon as the box exists, before
    // the default font for its DPI is applied.
    std::optional<Error> create(HWND parent, int id, const TextEditHandle& slot);

    layout::SizeHints sizeHints(int dpi) override;
    std::optional<Error> applyFixedSettings() override;
    void onCommand(WORD notification) override;
    std::optional<LRESULT> onColor(HDC dc) override;

    // Raised on EN_CHANGE and whenever the program sets the text.
    std::function<void()> onTextChanged;
    void raiseTextChanged();

    // The object behind one of our boxes, or nullptr.
    static TextEdit* fromHwnd(HWND box);

private:
    static LRESULT CALLBACK subclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR refData);
    bool readOnly_;
};

}  // namespace vornelix::toolkit
