// The entry point: the window description, handed to the toolkit's run call.
#include <memory>
#include <utility>

#include "app/actions.h"
#include "toolkit/description.h"
#include "toolkit/run.h"

int main() {
    using namespace vornelix;
    auto inTE = std::make_shared<toolkit::TextEditSlot>();
    auto outTE = std::make_shared<toolkit::TextEditSlot>();

    toolkit::MainWindowDesc window{
        .title = "vornelix",
        .size = {800, 500},
        .layout = toolkit::VBoxDesc{},
        .children = {
            toolkit::SplitterDesc{.children = {toolkit::TextEditDesc{.slot = inTE},
                                               toolkit::TextEditDesc{.slot = outTE, .readOnly = true}}},
            toolkit::PushButtonDesc{.label = "vor-nelix", .onPress = [inTE, outTE] { onDecodeClicked(inTE, outTE); }},
            toolkit::PushButtonDesc{.label = "copy output", .onPress = [outTE] { onCopyClicked(outTE); }},
        },
    };

    // Neither the loop's code nor a building failure changes the exit status.
    (void)toolkit::run(std::move(window));
    return 0;
}
