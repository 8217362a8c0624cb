// The standard logger: one entry on standard error, stamped with the local time.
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

// The local wall-clock time, in the time zone the system is set to.
LocalTime localNow();

// "YYYY/MM/DD HH:MM:SS " + message, then one LF unless the message already ends with one.
std::string formatLogEntry(const LocalTime& when, std::string_view message);

// Hands the entry for message, stamped with localNow(), to standard error in a
// single write. Whether the write succeeds is not looked at: with no standard
// error the entry is simply lost.
void writeLogEntry(std::string_view message);

}  // namespace vornelix
