// Putting a text on the clipboard, against a stand-in for Windows that records
// every call and can make any one step fail.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/clipboard.h"

namespace vornelix::toolkit {
namespace {

enum class Step { none, open, alloc, lock, setData };

class RecordingClipboardApi final : public ClipboardApi {
public:
    // The handle every successful GlobalAlloc returns; the recorder never dereferences it, only
    // prints it into the call log.
    static constexpr std::uintptr_t blockValue = 0x5150;
    // After the requested bytes, memory holds guardBytes copies of guardByte, which guardIntact
    // checks for writes past the block.
    static constexpr std::size_t guardBytes = 16;
    static constexpr unsigned char guardByte = 0xCC;
    // Left behind by every call that is not the one made to fail, like Windows may
    // do: only a read right after the failed call sees the code.
    static constexpr DWORD unrelatedError = 0xBAD;

    explicit RecordingClipboardApi(Step failing = Step::none, DWORD failureCode = 0)
        : failing_(failing), failureCode_(failureCode) {}

    // Each call in order, with its arguments as decimal numbers, compared whole against the
    // expected sequence.
    std::vector<std::string> calls;
    std::vector<unsigned char> memory;  // the block's bytes, then the guard

    BOOL openClipboard(HWND window) override {
        calls.push_back("OpenClipboard " + number(window));
        return fails(Step::open) ? FALSE : TRUE;
    }
    BOOL closeClipboard() override {
        calls.push_back("CloseClipboard");
        // Never fails, but leaves unrelatedError as the last error, so an error read after this
        // call would not be the failure's code.
        fails(Step::none);
        return TRUE;
    }
    HGLOBAL globalAlloc(UINT flags, SIZE_T bytes) override {
        calls.push_back("GlobalAlloc " + std::to_string(flags) + " " + std::to_string(bytes));
        if (fails(Step::alloc)) {
            return nullptr;
        }
        // The block itself starts filled with guardByte, so bytes the code under test leaves
        // unwritten differ from the expected text.
        memory.assign(bytes + guardBytes, guardByte);
        allocated_ = bytes;
        return block();
    }
    void* globalLock(HGLOBAL handle) override {
        calls.push_back("GlobalLock " + number(handle));
        if (fails(Step::lock)) {
            return nullptr;
        }
        // The pointer stays valid until memory is assigned again, which only another globalAlloc
        // does.
        return memory.data();
    }
    BOOL globalUnlock(HGLOBAL handle) override {
        calls.push_back("GlobalUnlock " + number(handle));
        fails(Step::none);
        return FALSE;  // the lock count reached zero
    }
    HGLOBAL globalFree(HGLOBAL handle) override {
        calls.push_back("GlobalFree " + number(handle));
        fails(Step::none);
        return nullptr;
    }
    HANDLE setClipboardData(UINT format, HANDLE data) override {
        calls.push_back("SetClipboardData " + std::to_string(format) + " " + number(data));
        // On success the handle given is returned, as SetClipboardData does.
        return fails(Step::setData) ? nullptr : data;
    }
    DWORD getLastError() override {
        calls.push_back("GetLastError");
        // Reading the error is logged as a call but leaves lastError_ as the previous call set it.
        return lastError_;
    }

    static HGLOBAL block() { return reinterpret_cast<HGLOBAL>(blockValue); }
    static std::string number(const void* handle) { return std::to_string(reinterpret_cast<std::uintptr_t>(handle)); }

    // Only the first allocated_ bytes, the ones requested, without the guard.
    std::vector<unsigned char> blockBytes() const {
        return {memory.begin(), memory.begin() + static_cast<std::ptrdiff_t>(allocated_)};
    }
    bool guardIntact() const {
        for (std::size_t i = allocated_; i < memory.size(); ++i) {
            if (memory[i] != guardByte) {
                return false;
            }
        }
        // The size is checked as well, so a resize of memory also counts as broken.
        return memory.size() == allocated_ + guardBytes;
    }

private:
    bool fails(Step step) {
        // Step::none never matches, so closeClipboard, globalUnlock and globalFree always succeed.
        const bool failed = step != Step::none && step == failing_;
        lastError_ = failed ? failureCode_ : unrelatedError;
        return failed;
    }

    Step failing_;
    DWORD failureCode_;
    DWORD lastError_ = 0;
    std::size_t allocated_ = 0;
};

// The recorder never treats this as a real window; it only prints the value.
const HWND testWindow = reinterpret_cast<HWND>(std::uintptr_t{0x4711});

std::string openCall() { return "OpenClipboard " + RecordingClipboardApi::number(testWindow); }
std::string onBlock(const std::string& name) {
    return name + " " + RecordingClipboardApi::number(RecordingClipboardApi::block());
}

std::vector<unsigned char> littleEndian(const std::u16string& units) {
    std::vector<unsigned char> bytes;
    for (const char16_t unit : units) {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    return bytes;
}

struct SuccessCase {
    const char* name;
    std::string text;
    std::u16string units;  // what the block must hold, the terminating zero included
    // Bytes requested from GlobalAlloc, two per unit with the zero included: "hello" has 6 units
    // and asks for 12.
    std::size_t allocated;
};

// The text on one line, with \xHH for a quote, a backslash and each byte outside printable ASCII.
void PrintTo(const SuccessCase& c, std::ostream* out) {
    *out << '"';
    for (const unsigned char byte : c.text) {
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            *out << byte;
        } else {
            char escaped[8];
            // The escape and its terminating zero need 5 of the 8 bytes.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            *out << escaped;
        }
    }
    *out << "\", " << c.allocated << " bytes";
}

class PutTextSuccess : public ::testing::TestWithParam<SuccessCase> {};

TEST_P(PutTextSuccess, PlacesTheTextAsUnicodeTextAndClosesTheClipboard) {
    const SuccessCase& c = GetParam();
    RecordingClipboardApi api;

    const auto error = putTextOnClipboard(testWindow, c.text, api);

    // The streamed message is evaluated only when the expectation fails, that is when an error is
    // present.
    EXPECT_FALSE(error.has_value()) << error->message;
    // Flags 2 is GMEM_MOVEABLE and format 13 is CF_UNICODETEXT; the block is unlocked before it is
    // handed over, and no EmptyClipboard call appears in the sequence.
    const std::vector<std::string> expected = {
        openCall(),
        "GlobalAlloc 2 " + std::to_string(c.allocated),
        onBlock("GlobalLock"),
        onBlock("GlobalUnlock"),
        onBlock("SetClipboardData 13"),
        "CloseClipboard",
    };
    EXPECT_EQ(api.calls, expected);
    EXPECT_EQ(api.blockBytes(), littleEndian(c.units));
    EXPECT_TRUE(api.guardIntact()) << "bytes written past the block";
}

// Converting a u"" literal to std::u16string drops its terminating zero, so it is appended here.
std::u16string terminated(std::u16string units) {
    units.push_back(u'\0');
    return units;
}

// Worked sizes: "caf\xC3\xA9" is 4 units plus the zero, 10 bytes; U+1F600 is 2 units plus the
// zero, 6 bytes; the 7 characters of lineEndsUnconverted plus the zero give 16.
INSTANTIATE_TEST_SUITE_P(
    Texts, PutTextSuccess,
    ::testing::Values(
        SuccessCase{"ascii", "hello", terminated(u"hello"), 12},
        // An empty box: a block of 2 bytes, one zero unit.
        SuccessCase{"empty", "", terminated(u""), 2},
        SuccessCase{"twoByteCharacter", "caf\xC3\xA9", terminated(u"caf\u00E9"), 10},
        // Above U+FFFF: a surrogate pair, two of the N units.
        SuccessCase{"supplementaryCharacter", "\xF0\x9F\x98\x80", terminated(u"\xD83D\xDE00"), 6},
        SuccessCase{"lineEndsUnconverted", "a\nb\r\nc\r", terminated(u"a\nb\r\nc\r"), 16}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    Step failing;
    DWORD code;
    std::string message;
    std::vector<std::string> calls;
};

// Every failure case puts "hello", so the allocation is always 12 bytes.
std::vector<std::string> callsUpToLock() {
    return {openCall(), "GlobalAlloc 2 12", onBlock("GlobalLock")};
}

std::vector<std::string> concat(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

const std::vector<std::string> openFails = {openCall(), "GetLastError"};
// GetLastError comes right after the failed call, before CloseClipboard would leave
// unrelatedError; nothing was allocated, so nothing is freed.
const std::vector<std::string> allocFails = {openCall(), "GlobalAlloc 2 12", "GetLastError", "CloseClipboard"};
// The error is made before the block, not placed, is freed, and the clipboard is closed last.
const std::vector<std::string> lockFails =
    concat(callsUpToLock(), {"GetLastError", onBlock("GlobalFree"), "CloseClipboard"});
// After SetClipboardData fails, the block is freed; GetLastError is read before GlobalFree and
// CloseClipboard, each of which would leave unrelatedError.
const std::vector<std::string> setDataFails =
    concat(callsUpToLock(), {onBlock("GlobalUnlock"), onBlock("SetClipboardData 13"), "GetLastError",
                             onBlock("GlobalFree"), "CloseClipboard"});

const char* stepName(Step step) {
    switch (step) {
    case Step::none: return "none";
    case Step::open: return "OpenClipboard";
    case Step::alloc: return "GlobalAlloc";
    case Step::lock: return "GlobalLock";
    case Step::setData: return "SetClipboardData";
    }
    // Reached only for a value outside the enum's members.
    return "?";
}

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << stepName(c.failing) << " fails with code " << c.code << ": \"" << c.message << "\"";
}

class PutTextFailure : public ::testing::TestWithParam<FailureCase> {};

// A code of 0 leaves only the step name as the message; any other code is appended as ": Error N".
TEST_P(PutTextFailure, NamesTheFailedStepAndStopsThere) {
    const FailureCase& c = GetParam();
    RecordingClipboardApi api(c.failing, c.code);

    const auto error = putTextOnClipboard(testWindow, "hello", api);

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message, c.message);
    EXPECT_EQ(api.calls, c.calls);
    // The error carries a captured stack of at least one frame.
    EXPECT_GT(error->stack.count, 0u);
    // text() is the message, an empty line, the line "Stack:" and the rendered frames.
    EXPECT_EQ(error->text(), c.message + "\n\nStack:\n" + renderStack(error->stack));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PutTextFailure,
    ::testing::Values(
        // Never opened, so never closed.
        FailureCase{"openNoCode", Step::open, 0, "OpenClipboard", openFails},
        FailureCase{"openAccessDenied", Step::open, 5, "OpenClipboard: Error 5", openFails},
        FailureCase{"allocNoCode", Step::alloc, 0, "GlobalAlloc", allocFails},
        FailureCase{"allocNoMemory", Step::alloc, 8, "GlobalAlloc: Error 8", allocFails},
        FailureCase{"lockNoCode", Step::lock, 0, "GlobalLock()", lockFails},
        FailureCase{"lockInvalidHandle", Step::lock, 6, "GlobalLock(): Error 6", lockFails},
        FailureCase{"setDataNoCode", Step::setData, 0, "SetClipboardData", setDataFails},
        FailureCase{"setDataNotOpen", Step::setData, 1418, "SetClipboardData: Error 1418", setDataFails},
        // The code is unsigned: no sign, all 32 bits.
        FailureCase{"setDataHighBitCode", Step::setData, 0xFFFFFFFF, "SetClipboardData: Error 4294967295",
                    setDataFails}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClipboardErrorText, IsMessageEmptyLineStackLineThenDump) {
    // Addresses in no module: each frame is its bare address.
    ClipboardError error{"GlobalAlloc: Error 8", {}};
    // Only the first count entries are rendered: a count of 2 gives two lines, numbered from #0.
    error.stack.addresses[0] = reinterpret_cast<void*>(std::uintptr_t{0x10});
    error.stack.addresses[1] = reinterpret_cast<void*>(std::uintptr_t{0x20});
    error.stack.count = 2;
    EXPECT_EQ(error.text(), "GlobalAlloc: Error 8\n\nStack:\n#0 0x10\n#1 0x20\n");
}

}  // namespace
}  // namespace vornelix::toolkit
