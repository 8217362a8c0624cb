// Helpers of the clipboard tests: a private format standing for another program's
// data, reading back what the clipboard holds, and a clipboard held elsewhere.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vornelix::tests {

inline constexpr char markerBytes[] = "put there before";

UINT markerFormat();

// Empties the clipboard and leaves only the marker format on it, owned by a
// window of the tests, as another program's data would be.
void putMarkerOnly();

struct ClipboardContents {
    std::optional<std::u16string> unicodeText;  // up to the first zero unit
    std::size_t unicodeBlockSize = 0;
    std::optional<std::string> marker;
};

ClipboardContents readClipboard();

// Holds the clipboard open from another thread, as another program would, while
// it lives.
class ClipboardHeldElsewhere {
public:
    ClipboardHeldElsewhere();
    ClipboardHeldElsewhere(const ClipboardHeldElsewhere&) = delete;
    ClipboardHeldElsewhere& operator=(const ClipboardHeldElsewhere&) = delete;
    ~ClipboardHeldElsewhere();

    bool opened() const { return opened_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ready_ = false;
    bool release_ = false;
    bool opened_ = false;
    std::thread holder_;
};

}  // namespace vornelix::tests
