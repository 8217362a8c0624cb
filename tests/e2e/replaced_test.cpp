// A running vornelix.exe whose file is renamed aside and replaced by another build,
// as an updater does. The stack in the log entry of a failed copy names functions
// only while the file at the program's path is the one running: another build's
// symbols would name the wrong ones.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/copy_error.h"
#include "tests/e2e/session.h"

namespace vornelix::e2e {
namespace {

using namespace std::chrono_literals;

enum class Change { none, renamedAway, replaced };

struct ReplacementCase {
    const char* name;
    Change change;
    bool named;  // the frames in vornelix.exe carry function names
};

void PrintTo(const ReplacementCase& c, std::ostream* out) { *out << c.name; }

// A folder of the test's own beside the driver, emptied and removed when the object
// goes (a run that failed midway leaves it to the next one to empty).
class ExeFolder {
public:
    explicit ExeFolder(const char* name) : dir_(driverDirectory() + L"replaced-" + widen(name)) {
        removeAll();
        CreateDirectoryW(dir_.c_str(), nullptr);
    }
    ~ExeFolder() { removeAll(); }
    ExeFolder(const ExeFolder&) = delete;
    ExeFolder& operator=(const ExeFolder&) = delete;

    std::wstring path(const wchar_t* file) const { return dir_ + L"\\" + file; }

private:
    void removeAll() {
        for (const wchar_t* file : {L"vornelix.exe", L"vornelix.exe.old"}) DeleteFileW(path(file).c_str());
        RemoveDirectoryW(dir_.c_str());
    }

    std::wstring dir_;
};

// Sessions started while it lives run the exe at `path`.
class UsingExe {
public:
    explicit UsingExe(const std::wstring& path) : previous_(vornelixPath()) { setVornelixPath(path); }
    ~UsingExe() { setVornelixPath(previous_); }
    UsingExe(const UsingExe&) = delete;
    UsingExe& operator=(const UsingExe&) = delete;

private:
    std::wstring previous_;
};

// The file header of a PE file, read here with nothing of the program's.
std::optional<IMAGE_FILE_HEADER> fileHeaderOf(const std::wstring& file) {
    UniqueHandle in(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    if (in.get() == INVALID_HANDLE_VALUE) return std::nullopt;
    unsigned char head[4096];
    DWORD got = 0;
    if (!ReadFile(in.get(), head, sizeof head, &got, nullptr) || got < 0x40) return std::nullopt;
    LONG signatureAt = 0;
    memcpy(&signatureAt, head + 0x3C, sizeof signatureAt);
    // "PE\0\0", then the file header.
    if (signatureAt < 0 || static_cast<DWORD>(signatureAt) + 4 + sizeof(IMAGE_FILE_HEADER) > got) return std::nullopt;
    IMAGE_FILE_HEADER header;
    memcpy(&header, head + signatureAt + 4, sizeof header);
    return header;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

const ReplacementCase replacementCases[] = {
    {"kept", Change::none, true},
    {"renamedAway", Change::renamedAway, false},
    {"replacedByAnotherLink", Change::replaced, false},
};

class ReplacedExe : public ::testing::TestWithParam<ReplacementCase> {};

TEST_P(ReplacedExe, FramesAreNamedOnlyWhileTheFileIsTheRunningOne) {
    const ReplacementCase& c = GetParam();
    const ExeFolder folder(c.name);
    const std::wstring exe = folder.path(L"vornelix.exe");
    const std::wstring aside = folder.path(L"vornelix.exe.old");
    ASSERT_TRUE(CopyFileW(vornelixPath().c_str(), exe.c_str(), FALSE)) << "error " << GetLastError();

    Session s;
    {
        const UsingExe from(exe);
        ASSERT_TRUE(startInForeground(s));
    }
    if (c.change != Change::none) {
        // A running exe may be renamed (not deleted): its image stays mapped.
        ASSERT_TRUE(MoveFileExW(exe.c_str(), aside.c_str(), 0)) << "error " << GetLastError();
    }
    if (c.change == Change::replaced) {
        const std::wstring relinked = sourceFilePath(VORNELIX_RELINKED_PATH);
        ASSERT_TRUE(CopyFileW(relinked.c_str(), exe.c_str(), TRUE)) << "error " << GetLastError();
        // The case stands on these: the other build's symbol table lies where the
        // running one's does and has as many symbols, so that offset and count alone
        // find a whole table, with other addresses; and it has no time stamp, so the
        // two differ in their headers even when linked in the same second.
        const auto running = fileHeaderOf(aside);
        const auto replacement = fileHeaderOf(exe);
        ASSERT_TRUE(running && replacement);
        ASSERT_EQ(running->PointerToSymbolTable, replacement->PointerToSymbolTable);
        ASSERT_EQ(running->NumberOfSymbols, replacement->NumberOfSymbols);
        ASSERT_NE(running->TimeDateStamp, replacement->TimeDateStamp);
    }

    std::string written;
    {
        ClipboardHold hold(driverWindow());
        ASSERT_TRUE(hold.open());
        HWND box = nullptr;
        ASSERT_TRUE(pressCopyUntilTheErrorBox(s, box));
        // The whole entry, down to the thread's first frame in the system.
        const std::regex entry("\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2} Copy error: OpenClipboard[^\n]*\n"
                               "\n"
                               "Stack:\n"
                               "([^\n]+\n)*#\\d+ ntdll\\.dll\\+0x[0-9a-f]+\n");
        const bool whole =
            s.child->waitForErrorOutput([&](const std::string& text) { return std::regex_match(text, entry); }, 5s);
        written = s.child->errorOutput();
        ASSERT_TRUE(whole) << "stderr: \"" << written << "\"";
        ASSERT_TRUE(bringToForeground(box));
        tapKey(VK_RETURN);
        ASSERT_TRUE(waitUntil([&] { return !IsWindow(box); }, 5s)) << "the message box stays";
    }

    const std::regex ours("#\\d+ vornelix\\.exe\\+0x[0-9a-f]+( .+)?");
    std::vector<std::string> frames;  // those in vornelix.exe
    for (const std::string& line : linesOf(written.substr(written.find("\nStack:\n") + 8)))
        if (std::regex_match(line, ours)) frames.push_back(line);
    // At least putTextOnClipboard, onCopyClicked, the run call's loop and main.
    ASSERT_GE(frames.size(), 4u) << written;
    std::string wrong;  // named frames where none should be, or frames without a name
    for (const std::string& frame : frames) {
        const bool named = frame.find(' ', frame.find(' ') + 1) != std::string::npos;
        if (named != c.named) wrong += frame + "\n";
    }
    EXPECT_EQ(wrong, "") << (c.named ? "frames without a name" : "frames with a name") << " in:\n" << written;
    if (c.named) {
        EXPECT_NE(written.find(" vornelix::toolkit::putTextOnClipboard("), std::string::npos) << written;
        EXPECT_NE(written.find(" vornelix::onCopyClicked("), std::string::npos) << written;
    }

    PostMessageW(s.tree.main, WM_CLOSE, 0, 0);
    EXPECT_EQ(s.child->waitForExit(10s), std::optional<DWORD>(0));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReplacedExe, ::testing::ValuesIn(replacementCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vornelix::e2e
