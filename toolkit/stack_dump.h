// A text dump of the current thread's call stack, for error reports.
#pragma once

#include <string>

namespace vornelix::toolkit {

// One line per active call, innermost first, starting with the caller of this
// function: "#index module+0xoffset" and, where the debug helper knows it, the
// symbol as " name+0xdisplacement". Every line ends in LF.
std::string stackDump();

}  // namespace vornelix::toolkit
