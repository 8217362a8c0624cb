// Readable GoogleTest failure messages for the layout's plain structs.
#pragma once

#include <ostream>

#include "toolkit/layout.h"

namespace vornelix::layout {

// GoogleTest finds these PrintTo overloads by argument-dependent lookup because they sit in the
// types' own namespace; without them a failed EXPECT_EQ on these structs would print raw bytes.
inline void PrintTo(const Size& s, std::ostream* os) { *os << s.width << "x" << s.height; }

// Corner first, then size, as in {x 9, y 9, 766x385}.
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "{x " << r.x << ", y " << r.y << ", " << r.width << "x" << r.height << "}";
}

inline void PrintTo(const DialogBaseUnits& b, std::ostream* os) { *os << "base " << b.width << "x" << b.height; }

// Prints the two pane widths.
inline void PrintTo(const DragResult& d, std::ostream* os) {
    *os << "left " << d.leftWidth << ", right " << d.rightWidth;
}

}  // namespace vornelix::layout
