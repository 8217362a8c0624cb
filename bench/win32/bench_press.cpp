// One press of "vor-nelix" (onDecodeClicked between the real boxes of a window built by
// the toolkit) for an input box of 32,767 characters of mixed escaped text, beside the
// bare exchange: reading that text from the input box and setting it into the output
// box, which holds a different text. Medians over many runs.
//
//   bench_press [RUNS]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/actions.h"
#include "toolkit/description.h"
#include "toolkit/run.h"
#include "toolkit/text_edit.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Plain words, escapes of ASCII and of multi-byte characters, plus signs, stray
// percent signs and line breaks, cut to exactly `length` characters.
std::string mixedEscapedText(size_t length) {
    const std::string piece = "Hello+world%21 caf%C3%A9 %E2%82%AC 100%25 %4a%2B a+b%%41\r\n";
    std::string text;
    while (text.size() < length) text += piece;
    text.resize(length);
    return text;
}

void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace vornelix;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;
    auto inTE = std::make_shared<toolkit::TextEditSlot>();
    auto outTE = std::make_shared<toolkit::TextEditSlot>();
    toolkit::MainWindowDesc desc{
        .title = "vornelix",
        .size = {800, 500},
        .layout = toolkit::VBoxDesc{},
        .children = {
            toolkit::SplitterDesc{.children = {toolkit::TextEditDesc{.slot = inTE},
                                               toolkit::TextEditDesc{.slot = outTE, .readOnly = true}}},
            toolkit::PushButtonDesc{.label = "vor-nelix", .onPress = [] {}},
            toolkit::PushButtonDesc{.label = "copy output", .onPress = [] {}},
        },
    };
    toolkit::BuildResult built = toolkit::buildWindow(std::move(desc));
    if (built.error || !inTE->edit || !outTE->edit) {
        std::fprintf(stderr, "the window was not built: %s\n", built.error ? built.error->message.c_str() : "?");
        return 1;
    }
    pump();
    const HWND in = inTE->edit->hwnd();
    const HWND out = outTE->edit->hwnd();
    const std::string input = mixedEscapedText(32767);
    if (toolkit::setBoxText(in, input)) return 1;
    if (SendMessageW(in, WM_GETTEXTLENGTH, 0, 0) != 32767) {
        std::fprintf(stderr, "the input box holds %d characters\n", static_cast<int>(SendMessageW(in, WM_GETTEXTLENGTH, 0, 0)));
        return 1;
    }

    std::vector<double> press, bare;
    for (int i = 0; i < runs; ++i) {
        // Each measurement starts with a different, short text in the output box.
        (void)toolkit::setBoxText(out, "x");
        pump();
        auto t0 = Clock::now();
        onDecodeClicked(inTE, outTE);
        auto t1 = Clock::now();
        press.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());

        (void)toolkit::setBoxText(out, "x");
        pump();
        t0 = Clock::now();
        const std::string text = toolkit::readBoxText(in);
        (void)toolkit::setBoxText(out, text);
        t1 = Clock::now();
        bare.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        if (text != input) {
            std::fprintf(stderr, "read back a different text\n");
            return 1;
        }
    }
    const double mp = median(press), mb = median(bare);
    std::printf("press_runs %d\n", runs);
    std::printf("press_input_chars %zu\n", input.size());
    std::printf("press_decode_ms %.3f\n", mp);
    std::printf("press_bare_ms %.3f\n", mb);
    std::printf("press_ratio %.3f\n", mp / mb);
    DestroyWindow(built.window->hwnd());
    return 0;
}
