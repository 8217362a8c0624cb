#include "app/log.h"

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <ctime>
#include <unistd.h>
#endif

namespace vornelix {

LocalTime localNow()
{
#ifdef _WIN32
    // The system's own zone: the C runtime's localtime would follow TZ instead.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return LocalTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
#else
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                     parts.tm_hour, parts.tm_min, parts.tm_sec};
#endif
}

void writeLogEntry(std::string_view message)
{
    const std::string entry = formatLogEntry(localNow(), message);
#ifdef _WIN32
    // A GUI process normally has no standard error; GetStdHandle then gives null.
    const HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
    if (standardError != nullptr && standardError != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(standardError, entry.data(), static_cast<DWORD>(entry.size()), &written, nullptr);
    }
#else
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, entry.data(), entry.size());
#endif
}

}  // namespace vornelix
