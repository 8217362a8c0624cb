// A press of "vor-nelix": the input box's text decoded into the output box.
#include <gtest/gtest.h>

#include "tests/e2e/session.h"

namespace vornelix::e2e {
namespace {

using namespace std::chrono_literals;

struct DecodeCase {
    const wchar_t* input;
    const wchar_t* output;
};

const DecodeCase decodeTable[] = {
    {L"%41", L"A"},
    {L"%4", L"%4"},
    {L"%4a", L"%4a"},
    {L"%2b", L"%2b"},
    {L"%%41", L"%A"},
    {L"%4%41", L"%4A"},
    {L"%2B", L" "},
    {L"a+b", L"a b"},
    {L"%+41", L"% 41"},
    {L"%25%34%31", L"%41"},
    {L"%252B", L"%2B"},
    {L"%C3%A9", L"\x00E9"},
    {L"%F0%9F%98%80", L"\xD83D\xDE00"},
    {L"%FF", L"\xFFFD"},
    {L"%C3", L"\xFFFD"},
    {L"%E2%82", L"\xFFFD\xFFFD"},
    {L"%C0%80", L"\xFFFD\xFFFD"},
    {L"%ED%A0%80", L"\xFFFD\xFFFD\xFFFD"},
    {L"%0D%0A", L"\r\n"},
    {L"%0A", L"\n"},
    {L"line one\r\nline%20two+x\r\n\r\n%41 end", L"line one\r\nline two x\r\n\r\nA end"},
    {L"bare\nline\nfeeds", L"bare\nline\nfeeds"},
    {L"x%", L"x%"},
    // Only the escapes with capital digits count: %82 alone is one, an ill-formed byte.
    {L"%E2%82%AC and %e2%82%ac", L"\x20AC and %e2\xFFFD%ac"},
    {L"\x00E9t\x00E9 %F0%9F%98%80 \xD83D\xDE00", L"\x00E9t\x00E9 \xD83D\xDE00 \xD83D\xDE00"},
    // A text box holds no zero character: a decoded zero byte shows as U+FFFD.
    {L"a%00b", L"a\xFFFD" L"b"},
    // An unpaired surrogate reaches the decode rule as U+FFFD.
    {L"a\xD800" L"b", L"a\xFFFD" L"b"},
    {L"\xDC00%41", L"\xFFFD" L"A"},
    {L"\xDE00\xD83D", L"\xFFFD\xFFFD"},
    {L"", L""},
};

class Decode : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(startInForeground(s)); }

    // The input box's text set from outside, then a real click on "vor-nelix".
    void decodeByClick(const std::wstring& input, const std::wstring& expected) {
        ASSERT_TRUE(setEditText(s.tree.input, input));
        ASSERT_TRUE(pressWithMouse(s.tree, s.tree.decode));
        EXPECT_EQ(unitsOf(editText(s.tree.output)), unitsOf(expected)) << "input: " << unitsOf(input);
        EXPECT_EQ(unitsOf(editText(s.tree.input)), unitsOf(input)) << "the input box changed";
    }

    Session s;
};

TEST_F(Decode, EveryRowOfTheTableByAClick) {
    for (const auto& row : decodeTable) {
        SCOPED_TRACE(unitsOf(row.input));
        decodeByClick(row.input, row.output);
    }
    EXPECT_TRUE(s.child->running());
    EXPECT_EQ(s.child->errorOutput(), "");
}

TEST_F(Decode, TypedIntoTheFocusedInputBoxAndPressedWithSpace) {
    const struct {
        const wchar_t* typed;
        const wchar_t* output;
    } rows[] = {
        {L"%48%69+there%21", L"Hi there!"},
        {L"%%41%4a%2B%C3%A9", L"%A%4a \x00E9"},
        {L"\xD83D\xDE00%F0%9F%98%80", L"\xD83D\xDE00\xD83D\xDE00"},
    };
    leftClickAt(centreOf(s.tree.input));
    for (const auto& row : rows) {
        SCOPED_TRACE(unitsOf(row.typed));
        ASSERT_TRUE(setEditText(s.tree.input, L""));
        ASSERT_TRUE(waitForFocus(s.tree, s.tree.input));
        typeText(row.typed);
        ASSERT_TRUE(waitUntil([&] { return editText(s.tree.input) == row.typed; }, 5s))
            << unitsOf(editText(s.tree.input));
        tapKey(VK_TAB);
        ASSERT_TRUE(waitForFocus(s.tree, s.tree.output));
        tapKey(VK_TAB);
        ASSERT_TRUE(pressWithSpace(s.tree, s.tree.decode));
        EXPECT_EQ(unitsOf(editText(s.tree.output)), unitsOf(row.output));
        EXPECT_EQ(unitsOf(editText(s.tree.input)), unitsOf(row.typed));
        // Back to the input box for the next row: Tab, Tab wraps over "copy output".
        tapKey(VK_TAB);
        ASSERT_TRUE(waitForFocus(s.tree, s.tree.copy));
        tapKey(VK_TAB);
    }
}

// WM_SETTEXT clears an edit control's modification flag and moves its selection to the
// start; a press that sends nothing leaves both as they are.
class OutputMarks {
public:
    explicit OutputMarks(HWND box) : box_(box) {
        sendWithTimeout(box_, EM_SETMODIFY, TRUE, 0);
        select(box_, 1, 2);
    }
    bool untouched() const { return modified().value_or(0) != 0 && selectionOf(box_) == kept; }
    bool textWasSet() const { return modified() == std::optional<LRESULT>(0); }
    // EM_GETMODIFY's answer; nothing when the program did not answer.
    std::optional<LRESULT> modified() const { return sendWithTimeout(box_, EM_GETMODIFY, 0, 0); }

private:
    HWND box_;
    const std::pair<DWORD, DWORD> kept{1, 2};
};

TEST_F(Decode, ASecondPressWithTheSameInputSendsNothingToTheOutputBox) {
    decodeByClick(L"x%41y+z", L"xAy z");
    {
        OutputMarks marks(s.tree.output);
        ASSERT_TRUE(pressWithMouse(s.tree, s.tree.decode));
        EXPECT_TRUE(marks.untouched()) << "the same text was set again";
    }
    // The marks do tell a set from no set: a different input does set the text.
    ASSERT_TRUE(setEditText(s.tree.input, L"x%42y"));
    {
        OutputMarks marks(s.tree.output);
        ASSERT_TRUE(pressWithMouse(s.tree, s.tree.decode));
        EXPECT_TRUE(marks.textWasSet());
        EXPECT_EQ(editText(s.tree.output), L"xBy");
    }
}

TEST_F(Decode, AnIllFormedDecodedTextIsSetAgainOnEveryPress) {
    // The box holds U+FFFD where the decoded bytes hold 0xFF, so the two never compare equal.
    decodeByClick(L"a%FFb", L"a\xFFFD" L"b");
    for (int press = 0; press < 2; ++press) {
        OutputMarks marks(s.tree.output);
        ASSERT_TRUE(pressWithMouse(s.tree, s.tree.decode));
        EXPECT_TRUE(marks.textWasSet()) << "press " << press;
        EXPECT_EQ(unitsOf(editText(s.tree.output)), unitsOf(L"a\xFFFD" L"b"));
    }
}

TEST_F(Decode, BothBoxesEmptySendsNothing) {
    OutputMarks marks(s.tree.output);
    ASSERT_TRUE(pressWithMouse(s.tree, s.tree.decode));
    EXPECT_NE(marks.modified().value_or(0), 0) << "an empty text was set";
    EXPECT_EQ(editText(s.tree.output), L"");
}

TEST_F(Decode, ALongInputWithManyEscapes) {
    std::wstring input, expected;
    for (int i = 0; i < 3000; ++i) {
        input += L"%41%2B+b";
        expected += L"A  b";
    }
    decodeByClick(input, expected);
}

}  // namespace
}  // namespace vornelix::e2e
