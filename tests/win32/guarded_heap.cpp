/*
 * Replaces the program's global operator new and delete so that, while a GuardedHeap lives,
 * allocations on the thread that made it get whole pages of their own in a reserved 256 MiB arena.
 * Delete makes such a block no-access and never hands it out again. A vectored exception handler
 * catches access violations inside the arena, records the address, opens that page read-write and
 * resumes, so a touch of freed memory is counted instead of crashing. GuardedHeap's constructor
 * reserves the arena on first use and notes the current counts; its accessors report only what
 * happened since. Everything else is served by malloc and free.
 */
#include "guarded_heap.h"

#include <windows.h>

#include <cstdlib>
#include <new>

namespace vornelix::toolkit::test {
namespace {

// Plain globals, zero before any constructor runs: operator new may be called first.
constexpr std::size_t arenaSize = std::size_t{256} << 20;
// The block's committed size is stored in this header at the start of its first page.
constexpr std::size_t headerSize = 16;  // keeps the block aligned as new must
constexpr std::size_t maxTouches = 256;

std::uintptr_t arenaBase = 0;
std::uintptr_t arenaNext = 0;
std::size_t pageSize = 0;
DWORD guardedThread = 0;
int guards = 0;
int allocations = 0;
// A fixed array, so recording a fault needs no allocation.
std::uintptr_t touches[maxTouches];
std::size_t touchCount = 0;

// arenaBase stays 0 until the first GuardedHeap, so nothing counts as inside before then.
bool inArena(std::uintptr_t address) { return arenaBase && address >= arenaBase && address < arenaBase + arenaSize; }

LONG CALLBACK onFault(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    std::uintptr_t address = record->ExceptionInformation[1];
    if (!inArena(address)) return EXCEPTION_CONTINUE_SEARCH;
    // Only the first 256 addresses are kept, but every touch is counted.
    if (touchCount < maxTouches) touches[touchCount] = address;
    ++touchCount;
    DWORD previous = 0;
    // The whole page holding the address is opened so the faulting access can run again; further
    // touches of that page no longer fault.
    VirtualProtect(reinterpret_cast<void*>(address & ~(pageSize - 1)), pageSize, PAGE_READWRITE, &previous);
    return EXCEPTION_CONTINUE_EXECUTION;
}

void* guardedAllocate(std::size_t size) {
    // Rounds header plus size up to whole pages: with 4096-byte pages, 4 bytes gives 20 and so
    // 4096, and 4090 bytes gives 4106 and so 8192.
    std::size_t bytes = (headerSize + size + pageSize - 1) & ~(pageSize - 1);
    // One page left reserved after each block: running past its end faults too.
    if (arenaNext + bytes + pageSize > arenaBase + arenaSize) return nullptr;
    void* block = VirtualAlloc(reinterpret_cast<void*>(arenaNext), bytes, MEM_COMMIT, PAGE_READWRITE);
    if (!block) return nullptr;
    arenaNext += bytes + pageSize;
    *static_cast<std::size_t*>(block) = bytes;
    ++allocations;
    return static_cast<char*>(block) + headerSize;
}

void* allocate(std::size_t size) {
    if (size == 0) size = 1;
    // Only the guarded thread, and only while at least one GuardedHeap lives.
    if (guards > 0 && GetCurrentThreadId() == guardedThread) {
        if (void* p = guardedAllocate(size)) return p;
    }
    return std::malloc(size);
}

void release(void* p) {
    if (!p) return;
    auto address = reinterpret_cast<std::uintptr_t>(p);
    // Blocks from malloc go back to free; arena blocks are never released.
    if (!inArena(address)) {
        std::free(p);
        return;
    }
    // Never handed out again: a later touch shows as a fault in onFault.
    void* block = reinterpret_cast<void*>(address - headerSize);
    std::size_t bytes = *static_cast<std::size_t*>(block);
    DWORD previous = 0;
    // The header goes no-access too, along with the whole block.
    VirtualProtect(block, bytes, PAGE_NOACCESS, &previous);
}

}  // namespace

GuardedHeap::GuardedHeap() {
    // The arena and the handler are set up by the first GuardedHeap only; later ones reuse them.
    if (!arenaBase) {
        SYSTEM_INFO system{};
        GetSystemInfo(&system);
        pageSize = system.dwPageSize;
        arenaBase = reinterpret_cast<std::uintptr_t>(VirtualAlloc(nullptr, arenaSize, MEM_RESERVE, PAGE_NOACCESS));
        arenaNext = arenaBase;
        // First argument 1 places this handler ahead of those already registered.
        AddVectoredExceptionHandler(1, onFault);
    }
    guardedThread = GetCurrentThreadId();
    ++guards;
    // Baselines for the accessors, which count from here.
    firstTouch_ = touchCount;
    firstAllocation_ = allocations;
}

GuardedHeap::~GuardedHeap() { --guards; }

std::vector<std::uintptr_t> GuardedHeap::touchesOfFreedBlocks() const {
    std::vector<std::uintptr_t> seen;
    for (std::size_t i = firstTouch_; i < touchCount && i < maxTouches; ++i) seen.push_back(touches[i]);
    // More than the record holds: still counted as touches.
    for (std::size_t i = maxTouches; i < touchCount; ++i) seen.push_back(0);
    return seen;
}

int GuardedHeap::guardedAllocations() const { return allocations - firstAllocation_; }

}  // namespace vornelix::toolkit::test

// The whole test program's operator new and delete; only blocks asked for while a
// GuardedHeap lives come from the guarded pages.
void* operator new(std::size_t size) {
    // bad_alloc is thrown only when malloc fails as well.
    if (void* p = vornelix::toolkit::test::allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return vornelix::toolkit::test::allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return vornelix::toolkit::test::allocate(size);
}
void operator delete(void* p) noexcept { vornelix::toolkit::test::release(p); }
void operator delete[](void* p) noexcept { vornelix::toolkit::test::release(p); }
void operator delete(void* p, std::size_t) noexcept { vornelix::toolkit::test::release(p); }
void operator delete[](void* p, std::size_t) noexcept { vornelix::toolkit::test::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { vornelix::toolkit::test::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { vornelix::toolkit::test::release(p); }
