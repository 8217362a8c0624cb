#include "portable/log_entry.h"

#include <cstdio>

namespace vornelix {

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

}  // namespace vornelix
