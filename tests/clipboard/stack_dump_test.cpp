// The text dump of the call stack that a clipboard error carries.
#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "portable/utf.h"
#include "toolkit/clipboard.h"
#include "toolkit/stack_dump.h"

namespace vornelix::toolkit {
namespace {

std::vector<std::string> linesOf(const std::string& dump) {
    std::vector<std::string> lines;
    std::istringstream in(dump);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string ourModuleName() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::u16string_view name(reinterpret_cast<const char16_t*>(path), length);
    name.remove_prefix(name.find_last_of(u"\\/") + 1);
    return utf16ToUtf8(name);
}

DWORD imageSize(HMODULE module) {
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return nt->OptionalHeader.SizeOfImage;
}

TEST(StackDump, OneNumberedFramePerLineEachEndingInLf) {
    const std::string dump = renderStack(captureStack());

    ASSERT_FALSE(dump.empty());
    EXPECT_EQ(dump.back(), '\n');
    EXPECT_EQ(dump.find('\r'), std::string::npos);
    const std::regex frame(R"(#(\d+) (?:(\S+)\+0x([0-9a-f]+)|0x[0-9a-f]+)(?: \S.*)?)");
    const std::vector<std::string> lines = linesOf(dump);
    ASSERT_GE(lines.size(), 3u) << dump;  // this test, the runner, the thread's start
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, frame)) << "line " << i << ": " << lines[i];
        EXPECT_EQ(m[1].str(), std::to_string(i));
        if (m[2].matched) {
            // The offset lies inside the module it names.
            const HMODULE module = GetModuleHandleW(reinterpret_cast<const wchar_t*>(utf8ToUtf16(m[2].str()).c_str()));
            ASSERT_NE(module, nullptr) << lines[i];
            EXPECT_LT(std::stoull(m[3].str(), nullptr, 16), imageSize(module)) << lines[i];
        }
    }
    // It ends where the thread began, in the system, not in leftovers behind that frame.
    EXPECT_EQ(lines.back().find(" ntdll.dll+0x"), lines.back().find(' ')) << dump;
}

TEST(StackDump, FirstFrameIsTheCallerInOurModuleByName) {
    const std::string dump = renderStack(captureStack());

    const std::string first = dump.substr(0, dump.find('\n'));
    const std::string prefix = "#0 " + ourModuleName() + "+0x";
    ASSERT_EQ(first.rfind(prefix, 0), 0u) << dump;
    const std::string offset = first.substr(prefix.size(), first.find(' ', prefix.size()) - prefix.size());
    EXPECT_LT(std::stoull(offset, nullptr, 16), imageSize(GetModuleHandleW(nullptr))) << first;
    const std::regex named(" vornelix::toolkit::\\(anonymous namespace\\)::"
                           "StackDump_FirstFrameIsTheCallerInOurModuleByName_Test::TestBody\\(\\)\\+0x[0-9a-f]+");
    EXPECT_TRUE(std::regex_match(first.substr(first.find(' ', prefix.size())), named)) << first;
}

// Frames of the program's own module are named; the symbols of system modules are
// never read, as a look-up there costs a tenth of a second each.
TEST(StackDump, NamesOurFramesOnlyAndTheSystemsByModuleAndOffset) {
    const std::string dump = renderStack(captureStack());

    const std::string ours = ourModuleName() + "+0x";
    std::size_t system = 0;
    for (const std::string& line : linesOf(dump)) {
        const std::size_t module = line.find(' ') + 1;
        const std::size_t name = line.find(' ', module);
        if (line.compare(module, ours.size(), ours) == 0) {
            // The runner's frames and the C runtime's start are ours too.
            EXPECT_NE(name, std::string::npos) << "unnamed frame of our own: " << line;
        } else {
            ++system;
            EXPECT_EQ(name, std::string::npos) << "a system frame with a name: " << line;
        }
    }
    EXPECT_GE(system, 1u) << dump;  // the thread's start in kernel32 and ntdll
    EXPECT_NE(dump.find(" main+0x"), std::string::npos) << dump;
    EXPECT_NE(dump.find(" mainCRTStartup+0x"), std::string::npos) << dump;
}

TEST(StackDump, ClipboardErrorCarriesADumpNamingOurModule) {
    // A window that is not one makes OpenClipboard fail.
    const auto error = putTextOnClipboard(reinterpret_cast<HWND>(std::uintptr_t{0x7FFFFFF0}), "x");

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message, "OpenClipboard: Error " + std::to_string(ERROR_INVALID_WINDOW_HANDLE));
    const std::string dump = renderStack(error->stack);
    EXPECT_NE(dump.find(ourModuleName() + "+0x"), std::string::npos) << dump;
    EXPECT_NE(dump.find(" vornelix::toolkit::putTextOnClipboard("), std::string::npos) << dump;
    EXPECT_EQ(error->text(), error->message + "\n\nStack:\n" + dump);
}

}  // namespace
}  // namespace vornelix::toolkit
