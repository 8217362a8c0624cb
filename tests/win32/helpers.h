// Shared pieces of the toolkit's in-process tests: the program's window built from
// its description, the message pump, and the figures each DPI must give.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/description.h"
#include "toolkit/layout.h"
#include "toolkit/main_window.h"
#include "toolkit/run.h"

namespace vornelix::toolkit::test {

// The screen DPI of the Wine prefix the test runs in (VORNELIX_DPI, else 96).
int environmentDpi();

// Values fixed for each DPI, worked out by hand.
struct DpiFigures {
    int dpi;
    int fontHeight;
    int outerWidth;
    int outerHeight;
    int margin;
    int spacing;
    int bar;
    int textBoxIdeal;
};
const DpiFigures& figuresFor(int dpi);

std::wstring className(HWND window);
std::wstring windowText(HWND window);
std::vector<HWND> childrenOf(HWND parent);  // direct children, in child order
RECT rectIn(HWND child, HWND parent);       // in parent's client coordinates
int widthOf(const RECT& r);
int heightOf(const RECT& r);
SIZE clientSize(HWND window);
SIZE outerSize(HWND window);
LOGFONTW fontOf(HWND window);

// Dialog base units of the font that window uses, measured here on its own.
layout::DialogBaseUnits measuredBaseUnits(HWND window);

// Handles what is waiting, as the message loop would, until nothing is left. It
// posts nothing itself: what the program queues must wake the loop on its own.
void pump(MainWindow& window);
// The same for a while, waiting for messages in between (timers).
void pumpFor(MainWindow& window, DWORD milliseconds);

// Resizes the main window's outer frame to width by height and lets the layout run.
void resizeOuter(MainWindow& window, int width, int height);

// Keys held down as the thread's keyboard state has them (GetKeyState), for
// the life of the object; the keyboard itself is not touched.
class HeldKeys {
public:
    explicit HeldKeys(const std::vector<int>& keys);
    ~HeldKeys();
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    BYTE saved_[256] = {};
};

// Counts the messages a window receives and can answer some of them itself.
class MessageSpy {
public:
    explicit MessageSpy(HWND window);
    ~MessageSpy();
    MessageSpy(const MessageSpy&) = delete;
    MessageSpy& operator=(const MessageSpy&) = delete;

    int count(UINT msg) const;
    void answer(UINT msg, LRESULT result) { overrides_.push_back({msg, result}); }
    // WM_GETTEXTLENGTH answers `announced`, WM_GETTEXT copies `delivered` (with its
    // zero) and remembers the buffer size it was given.
    void fakeText(LRESULT announced, std::wstring delivered);
    WPARAM lastGetTextSize() const { return lastGetTextSize_; }

private:
    static LRESULT CALLBACK proc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    HWND window_;
    std::vector<UINT> seen_;
    std::vector<std::pair<UINT, LRESULT>> overrides_;
    std::optional<std::pair<LRESULT, std::wstring>> text_;
    WPARAM lastGetTextSize_ = 0;
};

// The window that main describes, with handlers the tests can watch: the decode
// button runs the real decode handler, the copy button only counts.
struct ProgramWindow {
    TextEditHandle inTE;
    TextEditHandle outTE;
    int decodePresses = 0;
    int copyPresses = 0;
    std::unique_ptr<MainWindow> window;

    // The description as main makes it, with an outer size of `size`.
    MainWindowDesc description(layout::Size size);
    // Fresh slots and a fresh window, shown and with its bounds applied once more.
    std::optional<Error> build(layout::Size size = {800, 500});
    void close();
};

// A fresh program window for every test.
class ProgramWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    HWND main() const { return window().hwnd(); }
    HWND client() const { return window().client(); }
    HWND splitter() const;
    HWND input() const { return program->inTE->edit->hwnd(); }
    HWND output() const { return program->outTE->edit->hwnd(); }
    HWND bar() const;
    HWND decodeButton() const;
    HWND copyButton() const;
    MainWindow& window() const { return *program->window; }
    int dpi() const { return window().dpi(); }
    const DpiFigures& figures() const { return figuresFor(dpi()); }
    int decodePresses() const { return program->decodePresses; }
    int copyPresses() const { return program->copyPresses; }

    ProgramWindow* program = nullptr;

private:
    ProgramWindow own_;
};

// One program window for all tests of Suite, for tests that leave it as it was
// (destroying a window costs seconds under Wine without a window manager).
template <class Suite>
class SharedProgramWindowTest : public ProgramWindowTest {
public:
    static void TearDownTestSuite() { shared_.reset(); }

protected:
    void SetUp() override {
        if (!shared_) {
            shared_ = std::make_unique<ProgramWindow>();
            auto error = shared_->build();
            ASSERT_FALSE(error) << error->message;
        }
        program = shared_.get();
        program->decodePresses = 0;
        program->copyPresses = 0;
    }
    void TearDown() override {}

private:
    static inline std::unique_ptr<ProgramWindow> shared_;
};

}  // namespace vornelix::toolkit::test
