// The driver's entry: per-monitor DPI aware like vornelix itself, so the coordinates it
// reads and sends are physical pixels; --vornelix=PATH names another exe to drive.
#include <gtest/gtest.h>

#include "tests/e2e/session.h"

int main(int argc, char** argv) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--vornelix=", 0) == 0) vornelix::e2e::setVornelixPath(vornelix::e2e::widen(arg.substr(11)));
    }
    return RUN_ALL_TESTS();
}
