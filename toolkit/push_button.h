// The push button: a label and a press handler.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "toolkit/control.h"

namespace vornelix::toolkit {

class PushButton final : public Control {
public:
    PushButton(std::string label, std::function<void()> onPress)
        : label_(std::move(label)), onPress_(std::move(onPress)) {}

    // The BUTTON child of parent, without text, with the default font for its DPI.
    std::optional<Error> create(HWND parent, int id);

    layout::SizeHints sizeHints(int dpi) override;
    std::optional<Error> applyFixedSettings() override;
    void onCommand(WORD notification) override;

private:
    std::string label_;
    std::function<void()> onPress_;
};

}  // namespace vornelix::toolkit
