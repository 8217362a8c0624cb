// Element descriptions: records of optional settings, each zero value meaning "not
// set, use the toolkit's default".
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/layout.h"
#include "toolkit/text_edit.h"

namespace vornelix::toolkit {

struct TextEditDesc {
    TextEditHandle slot;  // filled as soon as the box exists
    bool readOnly = false;
};

struct PushButtonDesc {
    std::string label;
    std::function<void()> onPress;
};

struct ElementDesc;

// A horizontal splitter; its children are its panes, left to right.
struct SplitterDesc {
    std::vector<ElementDesc> children;
    int barWidth = 0;  // units of 1/96 inch; 0: the default
};

struct ElementDesc : std::variant<SplitterDesc, TextEditDesc, PushButtonDesc> {
    using variant::variant;
};

// The vertical box: items top to bottom in order.
struct VBoxDesc {
    int margin = 0;   // on all four sides, units of 1/96 inch; 0: the default
    int spacing = 0;  // between neighbours, units of 1/96 inch; 0: the default
};

struct MainWindowDesc {
    std::string title;
    layout::Size size;  // outer size in units of 1/96 inch; applied when both sides > 0
    VBoxDesc layout;
    std::vector<ElementDesc> children;
};

}  // namespace vornelix::toolkit
