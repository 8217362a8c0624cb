// The standard logger: one entry on standard error, stamped with the local time.
#pragma once

#include <string_view>

#include "portable/log_entry.h"

namespace vornelix {

// The local wall-clock time, in the time zone the system is set to.
LocalTime localNow();

// Hands the entry for message, stamped with localNow(), to standard error in a
// single write. Whether the write succeeds is not looked at: with no standard
// error the entry is simply lost.
void writeLogEntry(std::string_view message);

}  // namespace vornelix
