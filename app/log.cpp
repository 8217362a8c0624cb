#include "app/log.h"

#include <cstdio>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vornelix {

LocalTime localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &now);
#else
    localtime_r(&now, &parts);
#endif
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                     parts.tm_hour, parts.tm_min, parts.tm_sec};
}

std::string formatLogEntry(const LocalTime& when, std::string_view message)
{
    // Room for any int in every field, so nothing is ever cut off.
    char stamp[96];
    const int length = std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d ", when.year,
                                     when.month, when.day, when.hour, when.minute, when.second);
    std::string entry;
    entry.reserve(static_cast<std::size_t>(length) + message.size() + 1);
    entry.append(stamp, static_cast<std::size_t>(length));
    entry.append(message);
    if (message.empty() || message.back() != '\n') {
        entry.push_back('\n');
    }
    return entry;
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
