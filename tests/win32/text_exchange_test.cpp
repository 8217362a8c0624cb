// Reading and setting a box's text, a box's keys and its read-only flag, on a
// lone text box.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "helpers.h"
#include "toolkit/text_edit.h"

namespace vornelix::toolkit::test {
namespace {

class LoneBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A hidden popup serves as the box's parent; no main window or loop is involved.
        parent = CreateWindowExW(0, L"STATIC", nullptr, WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
        slot = std::make_shared<TextEditSlot>();
        // `readOnly` is read here, so a derived fixture must set it before calling this SetUp.
        edit = std::make_unique<TextEdit>(readOnly);
        // 100 is the box's control id; the slot is filled with this TextEdit.
        auto error = edit->create(parent, 100, slot);
        ASSERT_FALSE(error) << error->message;
        edit->onTextChanged = [this] { ++changes; };
        box = edit->hwnd();
    }
    void TearDown() override {
        // The parent goes first and takes the child box with it; the TextEdit object is released
        // after.
        DestroyWindow(parent);
        edit.reset();
    }

    bool readOnly = false;
    HWND parent = nullptr;
    HWND box = nullptr;
    TextEditHandle slot;
    std::unique_ptr<TextEdit> edit;
    // Bumped by `onTextChanged`, so tests can count change notifications.
    int changes = 0;
};

TEST_F(LoneBoxTest, SlotIsFilledWithTheBox) {
    ASSERT_EQ(slot->edit, edit.get());
    EXPECT_EQ(slot->edit->hwnd(), box);
}

struct RoundTrip {
    const char* name;
    std::string set;
    std::string read;
    int units;  // UTF-16 units the box holds
};

void PrintTo(const RoundTrip& r, std::ostream* out) { *out << r.name << ", " << r.units << " units"; }

class BoxTextTest : public LoneBoxTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(BoxTextTest, SetThenRead) {
    const RoundTrip& c = GetParam();
    auto error = setBoxText(box, c.set);
    ASSERT_FALSE(error) << error->message;
    EXPECT_EQ(readBoxText(box), c.read);
    // Astral text takes two units; a bare line feed stays as one; each ill-formed byte or zero
    // byte counts as one replacement unit.
    EXPECT_EQ(GetWindowTextLengthW(box), c.units);
}

const std::string fffd = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Texts, BoxTextTest,
    ::testing::Values(RoundTrip{"empty", "", "", 0}, RoundTrip{"ascii", "abc", "abc", 3},
                      RoundTrip{"twoByte", "\xC3\xA9", "\xC3\xA9", 1},
                      RoundTrip{"astral", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 2},
                      RoundTrip{"crlf", "a\r\nb", "a\r\nb", 4}, RoundTrip{"bareLf", "a\nb", "a\nb", 3},
                      RoundTrip{"loneFF", "\xFF", fffd, 1}, RoundTrip{"truncated", "\xE2\x82", fffd + fffd, 2},
                      RoundTrip{"overlong", "\xC0\x80", fffd + fffd, 2},
                      RoundTrip{"surrogateCodePoint", "\xED\xA0\x80", fffd + fffd + fffd, 3},
                      RoundTrip{"zeroByte", std::string("a\0b", 3), "a" + fffd + "b", 3}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST_F(LoneBoxTest, UnpairedSurrogatesReadAsReplacementCharacters) {
    // A high surrogate before "b" and a trailing low one are each unpaired; the properly paired
    // text below decodes to four UTF-8 bytes.
    SetWindowTextW(box, L"a\xD800" L"b\xDC00");
    EXPECT_EQ(readBoxText(box), "a" + fffd + "b" + fffd);
    SetWindowTextW(box, L"\xD83D\xDE00");
    EXPECT_EQ(readBoxText(box), "\xF0\x9F\x98\x80");
}

TEST_F(LoneBoxTest, SettingTheSameTextSendsNothing) {
    MessageSpy spy(box);
    ASSERT_FALSE(setBoxText(box, "abc"));
    EXPECT_EQ(spy.count(WM_SETTEXT), 1);
    EXPECT_EQ(changes, 1);
    // A selection inside the box survives the repeated set only because no WM_SETTEXT is sent.
    SendMessageW(box, EM_SETSEL, 1, 2);
    ASSERT_FALSE(setBoxText(box, "abc"));
    EXPECT_EQ(spy.count(WM_SETTEXT), 1);
    EXPECT_EQ(changes, 1);
    DWORD start = 0, end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 2u);
    // Changed text is sent again and notified again.
    ASSERT_FALSE(setBoxText(box, "abcd"));
    EXPECT_EQ(spy.count(WM_SETTEXT), 2);
    EXPECT_EQ(changes, 2);
}

TEST_F(LoneBoxTest, EmptyTextIntoAnEmptyBoxSendsNothing) {
    MessageSpy spy(box);
    ASSERT_FALSE(setBoxText(box, ""));
    // An empty box already holds the empty text, so there is neither a message nor a notification.
    EXPECT_EQ(spy.count(WM_SETTEXT), 0);
    EXPECT_EQ(changes, 0);
}

TEST_F(LoneBoxTest, IllFormedTextIsSentEveryTime) {
    MessageSpy spy(box);
    // Ill-formed bytes are sent again on the second identical call.
    ASSERT_FALSE(setBoxText(box, "\xFF"));
    ASSERT_FALSE(setBoxText(box, "\xFF"));
    EXPECT_EQ(spy.count(WM_SETTEXT), 2);
    EXPECT_EQ(readBoxText(box), fffd);
}

TEST_F(LoneBoxTest, RefusedTextIsAFailureAndStillNotified) {
    MessageSpy spy(box);
    // The spy answers WM_SETTEXT with 0 in place of the box, so the text never arrives.
    spy.answer(WM_SETTEXT, 0);
    auto error = setBoxText(box, "abc");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "WM_SETTEXT failed");
    // The change notification still fires once although the set failed.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(readBoxText(box), "");
}

TEST_F(LoneBoxTest, ReadStopsAtTheFirstZeroUnit) {
    MessageSpy spy(box);
    // The spy announces a length of 10 but supplies only "ab" followed by a zero.
    spy.fakeText(10, L"ab");
    EXPECT_EQ(readBoxText(box), "ab");
    // The buffer asked for is the announced length plus one for the terminator: 10 + 1.
    EXPECT_EQ(spy.lastGetTextSize(), 11u);
}

TEST_F(LoneBoxTest, ReadAsksForTheAnnouncedLengthAndItsZero) {
    SetWindowTextW(box, L"hello");
    MessageSpy spy(box);
    EXPECT_EQ(readBoxText(box), "hello");
    EXPECT_EQ(spy.count(WM_GETTEXTLENGTH), 1);
    EXPECT_EQ(spy.count(WM_GETTEXT), 1);
    // "hello" is 5 units, so exactly one length query and one get of size 6.
    EXPECT_EQ(spy.lastGetTextSize(), 6u);
}

TEST_F(LoneBoxTest, SetTextOfAWindowThatIsNoBoxOfOurs) {
    // A window without a TextEdit behind it just takes the text as its title, with no
    // notification.
    ASSERT_FALSE(setBoxText(parent, "title"));
    EXPECT_EQ(windowText(parent), L"title");
    EXPECT_EQ(changes, 0);
}

struct DialogCode {
    const char* name;
    WPARAM key;
    LRESULT answer;
};

void PrintTo(const DialogCode& d, std::ostream* out) { *out << d.name; }

class DialogCodeTest : public LoneBoxTest, public ::testing::WithParamInterface<DialogCode> {};

TEST_P(DialogCodeTest, BoxAnswersItself) {
    MSG msg{box, WM_KEYDOWN, GetParam().key, 0, 0, {}};
    // Enter gets DLGC_WANTALLKEYS, which lets the input box keep Enter as a line break; every
    // other key tested, and no key at all, gets 0x89.
    EXPECT_EQ(SendMessageW(box, WM_GETDLGCODE, GetParam().key, reinterpret_cast<LPARAM>(&msg)), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Keys, DialogCodeTest,
                         ::testing::Values(DialogCode{"enter", VK_RETURN, DLGC_WANTALLKEYS},
                                           DialogCode{"tab", VK_TAB, 0x89}, DialogCode{"escape", VK_ESCAPE, 0x89},
                                           DialogCode{"letter", 'A', 0x89}, DialogCode{"none", 0, 0x89}),
                         [](const ::testing::TestParamInfo<DialogCode>& info) { return std::string(info.param.name); });

struct CtrlA {
    const char* name;
    std::vector<int> held;
    bool selectsAll;
};

void PrintTo(const CtrlA& c, std::ostream* out) { *out << c.name; }

class CtrlATest : public LoneBoxTest, public ::testing::WithParamInterface<CtrlA> {};

TEST_P(CtrlATest, SelectsWholeTextOnlyWithControl) {
    SetWindowTextW(box, L"hello world");
    SendMessageW(box, EM_SETSEL, 2, 2);
    {
        // Held only within this block, so the modifiers are released before the selection is
        // checked.
        HeldKeys held(GetParam().held);
        // Sent directly with the caret at 2; KEYDOWN alone types nothing.
        SendMessageW(box, WM_KEYDOWN, 'A', 1);
    }
    DWORD start = 0, end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (GetParam().selectsAll) {
        EXPECT_EQ(start, 0u);
        // With Control down, Shift or Alt added still selects the whole of "hello world", 0 to 11.
        EXPECT_EQ(end, 11u);
    } else {
        EXPECT_EQ(end - start, 0u);
    }
    EXPECT_EQ(windowText(box), L"hello world");
}

INSTANTIATE_TEST_SUITE_P(Modifiers, CtrlATest,
                         ::testing::Values(CtrlA{"ctrl", {VK_CONTROL}, true},
                                           CtrlA{"ctrlShift", {VK_CONTROL, VK_SHIFT}, true},
                                           CtrlA{"ctrlAlt", {VK_CONTROL, VK_MENU}, true},
                                           CtrlA{"alone", {}, false}, CtrlA{"shift", {VK_SHIFT}, false}),
                         [](const ::testing::TestParamInfo<CtrlA>& info) { return std::string(info.param.name); });

class ReadOnlyBoxTest : public LoneBoxTest {
protected:
    void SetUp() override {
        // Set before the base SetUp, so the TextEdit is constructed read-only.
        readOnly = true;
        LoneBoxTest::SetUp();
    }
};

TEST_F(ReadOnlyBoxTest, FlagIsAppliedOnceAndOnlyWhenMissing) {
    // The flag is not yet in the style right after creation; only applyFixedSettings adds it.
    EXPECT_FALSE(GetWindowLongW(box, GWL_STYLE) & ES_READONLY);
    MessageSpy spy(box);
    ASSERT_FALSE(edit->applyFixedSettings());
    EXPECT_TRUE(GetWindowLongW(box, GWL_STYLE) & ES_READONLY);
    EXPECT_EQ(spy.count(EM_SETREADONLY), 1);
    ASSERT_FALSE(edit->applyFixedSettings());
    // The second call finds ES_READONLY already set and sends nothing.
    EXPECT_EQ(spy.count(EM_SETREADONLY), 1);
    // The program can still set the text of a read-only box.
    ASSERT_FALSE(setBoxText(box, "shown"));
    EXPECT_EQ(readBoxText(box), "shown");
}

TEST_F(ReadOnlyBoxTest, RefusedFlagIsAFailure) {
    MessageSpy spy(box);
    // A zero answer to EM_SETREADONLY is reported as an error.
    spy.answer(EM_SETREADONLY, 0);
    auto error = edit->applyFixedSettings();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "SendMessage(EM_SETREADONLY)");
}

TEST_F(LoneBoxTest, EditableBoxGetsNoReadOnlyMessage) {
    MessageSpy spy(box);
    ASSERT_FALSE(edit->applyFixedSettings());
    EXPECT_EQ(spy.count(EM_SETREADONLY), 0);
    EXPECT_FALSE(GetWindowLongW(box, GWL_STYLE) & ES_READONLY);
}

}  // namespace
}  // namespace vornelix::toolkit::test
