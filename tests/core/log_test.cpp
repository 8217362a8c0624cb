/*
 * Checks the log entry format, the local clock that stamps it, and what writeLogEntry puts on
 * standard error. captureStandardError swaps standard error for a pipe around one call, then reads
 * the pipe, so each entry can be compared byte for byte. The Windows and POSIX branches do the
 * same thing with their own handle calls.
 */
#include "app/log.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vornelix {
namespace {

TEST(FormatLogEntryTest, StampThenMessageThenOneLineEnd)
{
    struct Case {
        LocalTime when;
        std::string_view message;
        std::string_view entry;
    };
    // An entry is a 20-character stamp with a zero-padded four-digit year, then the message, then
    // one LF unless the message already ends in LF. A trailing CR does not count as an ending, and
    // a zero byte inside the message is kept.
    const Case cases[] = {
        {{2024, 1, 2, 3, 4, 5}, "hi", "2024/01/02 03:04:05 hi\n"},
        {{2024, 12, 31, 23, 59, 59}, "end of year", "2024/12/31 23:59:59 end of year\n"},
        {{999, 10, 10, 10, 10, 10}, "x", "0999/10/10 10:10:10 x\n"},
        {{2025, 6, 7, 0, 0, 0}, "", "2025/06/07 00:00:00 \n"},
        {{2025, 6, 7, 8, 9, 1}, "ends with LF\n", "2025/06/07 08:09:01 ends with LF\n"},
        {{2025, 6, 7, 8, 9, 1}, "two\n\n", "2025/06/07 08:09:01 two\n\n"},
        {{2025, 6, 7, 8, 9, 1}, "ends with CR\r", "2025/06/07 08:09:01 ends with CR\r\n"},
        {{2025, 6, 7, 8, 9, 1}, "\n", "2025/06/07 08:09:01 \n"},
        {{2025, 6, 7, 8, 9, 1},
         "Copy error: OpenClipboard: Error 5\n\nStack:\n#0 frame",
         "2025/06/07 08:09:01 Copy error: OpenClipboard: Error 5\n\nStack:\n#0 frame\n"},
        {{2025, 6, 7, 8, 9, 1}, std::string_view("zero\0byte", 9), std::string_view("2025/06/07 08:09:01 zero\0byte\n", 30)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatLogEntry(c.when, c.message), c.entry) << c.message;
    }
}

TEST(LocalNowTest, FieldsAreInRange)
{
    const LocalTime now = localNow();
    EXPECT_GE(now.year, 2020);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_GE(now.day, 1);
    EXPECT_LE(now.day, 31);
    EXPECT_GE(now.hour, 0);
    EXPECT_LE(now.hour, 23);
    EXPECT_GE(now.minute, 0);
    EXPECT_LE(now.minute, 59);
    EXPECT_GE(now.second, 0);
    // The limit of 60 allows for a leap second.
    EXPECT_LE(now.second, 60);
}

#ifdef _WIN32
// The stamp follows the system's zone, not the C runtime's TZ variable, which the
// program does not read.
TEST(LocalNowTest, IgnoresTheTzVariable)
{
    // Thirteen hours east and eleven west: at least one is far from any system zone.
    for (const char* zone : {"VXA-13", "VXB+11"}) {
        ASSERT_EQ(_putenv_s("TZ", zone), 0);
        _tzset();
        SYSTEMTIME before{};
        SYSTEMTIME after{};
        LocalTime now{};
        // Read until both clocks are seen within one second.
        for (int attempt = 0; attempt < 5; ++attempt) {
            GetLocalTime(&before);
            now = localNow();
            GetLocalTime(&after);
            // Equal seconds on both sides mean localNow ran within that same second.
            if (before.wSecond == after.wSecond) break;
        }
        EXPECT_EQ(now.year, before.wYear) << zone;
        EXPECT_EQ(now.month, before.wMonth) << zone;
        EXPECT_EQ(now.day, before.wDay) << zone;
        EXPECT_EQ(now.hour, before.wHour) << zone;
        EXPECT_EQ(now.minute, before.wMinute) << zone;
        EXPECT_EQ(now.second, before.wSecond) << zone;
    }
    // Clears TZ and reads the environment again, so later tests do not run under the made-up
    // zones.
    _putenv_s("TZ", "");
    _tzset();
}
#endif

// Runs write with standard error pointed at a pipe and returns what came out.
template <class Write>
std::string captureStandardError(Write write)
{
    std::string captured;
#ifdef _WIN32
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    // 1 << 16 asks for a 64 KiB buffer. The pipe is read only after write returns, so write must
    // not put out more than the pipe holds, or it would block.
    if (!CreatePipe(&reading, &writing, nullptr, 1 << 16)) {
        ADD_FAILURE() << "CreatePipe failed: " << GetLastError();
        return captured;
    }
    const HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, writing);
    write();
    SetStdHandle(STD_ERROR_HANDLE, saved);
    // Closing the only write end makes ReadFile fail once the pipe is empty, and that ends the
    // loop.
    CloseHandle(writing);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(reading, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        captured.append(buffer, got);
    }
    CloseHandle(reading);
#else
    int ends[2];
    if (pipe(ends) != 0) {
        ADD_FAILURE() << "pipe failed";
        return captured;
    }
    const int saved = dup(STDERR_FILENO);
    dup2(ends[1], STDERR_FILENO);
    // From here on, standard error is the pipe's only write end. Restoring it below closes that
    // end, so read then returns 0 once the pipe is drained.
    close(ends[1]);
    write();
    dup2(saved, STDERR_FILENO);
    close(saved);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0) {
        captured.append(buffer, static_cast<std::size_t>(got));
    }
    close(ends[0]);
#endif
    return captured;
}

TEST(WriteLogEntryTest, WritesTheEntryStampedWithTheLocalTime)
{
    const std::string message = "Copy error: GlobalAlloc: Error 8\n\nStack:\nframe one\nframe two";
    const std::string before = formatLogEntry(localNow(), "");
    const std::string captured = captureStandardError([&] { writeLogEntry(message); });
    const std::string after = formatLogEntry(localNow(), "");

    // Twenty characters, the width of every stamp formatLogEntry makes.
    const std::size_t stampLength = std::string_view("YYYY/MM/DD HH:MM:SS ").size();
    ASSERT_EQ(captured.size(), stampLength + message.size() + 1) << captured;
    const std::string stamp = captured.substr(0, stampLength);
    // Fields of fixed width, zero-padded and ordered from year to second, compare as strings in
    // time order, so the stamp must fall between the two readings.
    EXPECT_GE(stamp, before.substr(0, stampLength));
    EXPECT_LE(stamp, after.substr(0, stampLength));
    EXPECT_EQ(captured.substr(stampLength), message + "\n");
}

TEST(WriteLogEntryTest, WithoutStandardErrorTheEntryIsLost)
{
#ifdef _WIN32
    const HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
    // A null handle and then an invalid handle: each call must return without crashing.
    SetStdHandle(STD_ERROR_HANDLE, nullptr);
    writeLogEntry("nobody reads this");
    SetStdHandle(STD_ERROR_HANDLE, INVALID_HANDLE_VALUE);
    writeLogEntry("nobody reads this");
    SetStdHandle(STD_ERROR_HANDLE, saved);
#else
    const int saved = dup(STDERR_FILENO);
    close(STDERR_FILENO);
    writeLogEntry("nobody reads this");
    dup2(saved, STDERR_FILENO);
    close(saved);
#endif
    // Standard error works again afterwards.
    EXPECT_EQ(captureStandardError([] { writeLogEntry("back"); }).substr(20), "back\n");
}

}  // namespace
}  // namespace vornelix
