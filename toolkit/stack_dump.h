// The call stack of the current thread, taken at one moment and turned into text
// later, for error reports.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>

namespace vornelix::toolkit {

// The return addresses of the active calls, innermost first. Taking them costs
// next to nothing; looking up names is left to renderStack, once whatever was held
// at that moment (the clipboard) is let go.
struct StackFrames {
    // Frames to skip plus frames to capture must stay below 63 on older systems.
    static constexpr std::size_t capacity = 61;
    std::array<void*, capacity> addresses{};
    std::size_t count = 0;
};

// The current thread's frames, starting with the caller of this function.
StackFrames captureStack();

// One line per frame, each ending in LF: "#index module+0xoffset", or the bare
// address outside any module. Frames in the program's own module also carry
// " name+0xdisplacement" where its symbols know the address; the symbols of other
// modules are never loaded, as that takes far longer than the error is worth. The
// symbols are read from the file at the program's path, and only when that file's
// headers are the running image's (see sameImageHeaders): a file replaced while the
// program runs, like one renamed away or locked, leaves the frames without names.
std::string renderStack(const StackFrames& frames);

// True when `file`, the first bytes of a file, holds the headers of the image whose
// headers are `image` (a loaded module's, from its base): the same file header
// (time stamp, symbol table's offset and count, number of sections...), image size,
// checksum and section headers. The image base is not compared, as the loader
// rewrites it in a relocated image. A block that is too short for its own headers
// or not a PE image's gives false; nothing outside the blocks is read.
bool sameImageHeaders(std::span<const unsigned char> image, std::span<const unsigned char> file);

}  // namespace vornelix::toolkit
