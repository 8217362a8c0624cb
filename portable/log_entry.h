// The layout of one log entry: a local date and time stamp, then the message.
#pragma once

#include <string>
#include <string_view>

namespace vornelix {

struct LocalTime {
    int year;
    int month;  // 1 to 12
    int day;    // 1 to 31
    int hour;
    int minute;
    int second;
};

// "YYYY/MM/DD HH:MM:SS " + message, then one LF unless the message already ends with one.
std::string formatLogEntry(const LocalTime& when, std::string_view message);

}  // namespace vornelix
