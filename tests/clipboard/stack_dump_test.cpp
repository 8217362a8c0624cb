// The text dump of the call stack that a clipboard error carries.
#include <gtest/gtest.h>

#include <windows.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/clipboard.h"
#include "toolkit/stack_dump.h"
#include "portable/utf.h"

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
    const std::string dump = stackDump();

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

TEST(StackDump, FirstFrameIsTheCallerInOurModule) {
    const std::string dump = stackDump();

    const std::string first = dump.substr(0, dump.find('\n'));
    const std::string prefix = "#0 " + ourModuleName() + "+0x";
    ASSERT_EQ(first.rfind(prefix, 0), 0u) << dump;
    const std::string offset = first.substr(prefix.size(), first.find(' ', prefix.size()) - prefix.size());
    EXPECT_LT(std::stoull(offset, nullptr, 16), imageSize(GetModuleHandleW(nullptr))) << first;
}

TEST(StackDump, ClipboardErrorCarriesADumpNamingOurModule) {
    // A window that is not one makes OpenClipboard fail.
    const auto error = putTextOnClipboard(reinterpret_cast<HWND>(std::uintptr_t{0x7FFFFFF0}), "x");

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message, "OpenClipboard: Error " + std::to_string(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_NE(error->stackDump.find(ourModuleName() + "+0x"), std::string::npos) << error->stackDump;
    EXPECT_EQ(error->text(), error->message + "\n\nStack:\n" + error->stackDump);
}

}  // namespace
}  // namespace vornelix::toolkit
