// A heap that catches the use of freed objects: while a GuardedHeap lives, every
// block that this thread's operator new hands out lies on pages of its own, and
// freeing it makes those pages inaccessible for good instead of giving them back.
// A later touch of a freed block is counted and the page opened again, so the
// program goes on as it would have without the guard and the test can report.
#pragma once

#include <cstdint>
#include <vector>

namespace vornelix::toolkit::test {

class GuardedHeap {
public:
    GuardedHeap();
    ~GuardedHeap();
    GuardedHeap(const GuardedHeap&) = delete;
    GuardedHeap& operator=(const GuardedHeap&) = delete;

    // Addresses of the freed blocks touched since this object was made, one per
    // touched page.
    std::vector<std::uintptr_t> touchesOfFreedBlocks() const;
    // Blocks handed out from the guarded pages so far: a guard that sees no
    // allocation guards nothing.
    int guardedAllocations() const;

private:
    std::size_t firstTouch_;
    int firstAllocation_;
};

}  // namespace vornelix::toolkit::test
