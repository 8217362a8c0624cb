// The error value of the toolkit's operations that can fail.
#pragma once

#include <string>

namespace vornelix::toolkit {

struct Error {
    std::string message;
};

}  // namespace vornelix::toolkit
