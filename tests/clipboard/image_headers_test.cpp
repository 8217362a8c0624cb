// The stack dump's check that the file at the program's path is the running image:
// this test program's own loaded headers beside copies changed one field at a time.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <ostream>
#include <span>
#include <vector>

#include "toolkit/stack_dump.h"

namespace vornelix::toolkit {
namespace {

using Block = std::vector<unsigned char>;

// This program's headers as loaded, from its base to the end of its section headers.
Block loadedHeaders() {
    // The module handle of the running program is its load address, so the headers are read
    // straight from memory as the loader mapped them.
    const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    // IMAGE_FIRST_SECTION finds the section table after an optional header of the size the file
    // header gives; adding NumberOfSections gives the byte just past the last section header,
    // where the copy ends.
    const auto* end = reinterpret_cast<const unsigned char*>(IMAGE_FIRST_SECTION(nt) + nt->FileHeader.NumberOfSections);
    return Block(base, end);
}

// Each view reinterprets the block in place, so a change made through it edits the copy; ntOf
// follows the block's own e_lfanew, which a case may already have altered.
IMAGE_DOS_HEADER& dosOf(Block& b) { return *reinterpret_cast<IMAGE_DOS_HEADER*>(b.data()); }
IMAGE_NT_HEADERS& ntOf(Block& b) { return *reinterpret_cast<IMAGE_NT_HEADERS*>(b.data() + dosOf(b).e_lfanew); }
// Callers pass an index below NumberOfSections; the test checks for at least two sections so that
// index 1 exists.
IMAGE_SECTION_HEADER& sectionOf(Block& b, WORD index) { return IMAGE_FIRST_SECTION(&ntOf(b))[index]; }

// A copy of the bytes right against a page that cannot be read, after them or
// before them: a read outside the block faults and ends the test.
class Guarded {
public:
    // Example with 4096-byte pages and 1000 bytes: dataPages is 2 and three pages are committed;
    // with guardAfter the third page is made inaccessible and the data starts at offset 7192,
    // ending exactly at it; otherwise the first page is the guard and the data starts at 4096.
    Guarded(const Block& bytes, bool guardAfter) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        const std::size_t page = info.dwPageSize;
        // One page more than the bytes need, so even an empty block has a data page; the extra
        // page for the guard is added on the next line.
        const std::size_t dataPages = (bytes.size() + page - 1) / page + 1;
        size_ = (dataPages + 1) * page;
        base_ = static_cast<unsigned char*>(VirtualAlloc(nullptr, size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (guardAfter) {
            guard_ = VirtualProtect(base_ + dataPages * page, page, PAGE_NOACCESS, &old);
            data_ = base_ + dataPages * page - bytes.size();
        } else {
            guard_ = VirtualProtect(base_, page, PAGE_NOACCESS, &old);
            data_ = base_ + page;
        }
        // An empty block copies nothing and gives a zero-length span that starts at the guard's
        // edge (guardAfter) or just past the guard.
        if (!bytes.empty()) {
            std::memcpy(data_, bytes.data(), bytes.size());
        }
        bytes_ = bytes.size();
    }
    // Size 0 with MEM_RELEASE frees the whole reservation from VirtualAlloc, the guard page
    // included.
    ~Guarded() { VirtualFree(base_, 0, MEM_RELEASE); }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    // False when the allocation or the protection did not succeed; the test asserts this, so no
    // comparison runs without a guard beside the data.
    bool guarded() const { return base_ != nullptr && guard_; }
    std::span<const unsigned char> span() const { return {data_, bytes_}; }

private:
    unsigned char* base_ = nullptr;
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t bytes_ = 0;
    bool guard_ = false;
};

// changeFile edits the copy that stands for the file on disk, changeImage edits the loaded side
// and does nothing by default, and same is the result expected from sameImageHeaders.
struct HeaderCase {
    const char* name;
    std::function<void(Block&)> changeFile;
    bool same;
    std::function<void(Block&)> changeImage = [](Block&) {};
};

// Each case changes one field or the length; only the identical copy and an ImageBase change are
// expected to compare equal.
const HeaderCase headerCases[] = {
    {"identical", [](Block&) {}, true},
    // A relocated image's base is rewritten by the loader: not a different file.
    {"imageBaseOnly", [](Block& b) { ntOf(b).OptionalHeader.ImageBase += 0x10000; }, true},
    {"timeDateStamp", [](Block& b) { ntOf(b).FileHeader.TimeDateStamp += 1; }, false},
    {"sizeOfImage", [](Block& b) { ntOf(b).OptionalHeader.SizeOfImage += 0x1000; }, false},
    {"checkSum", [](Block& b) { ntOf(b).OptionalHeader.CheckSum ^= 1; }, false},
    {"pointerToSymbolTable", [](Block& b) { ntOf(b).FileHeader.PointerToSymbolTable += 18; }, false},
    {"numberOfSymbols", [](Block& b) { ntOf(b).FileHeader.NumberOfSymbols -= 1; }, false},
    {"fewerSections", [](Block& b) { ntOf(b).FileHeader.NumberOfSections -= 1; }, false},
    {"sectionName", [](Block& b) { sectionOf(b, 0).Name[1] ^= 0x20; }, false},
    {"sectionVirtualAddress", [](Block& b) { sectionOf(b, 1).VirtualAddress += 0x1000; }, false},
    {"sectionVirtualSize", [](Block& b) { sectionOf(b, 0).Misc.VirtualSize += 0x10; }, false},
    {"sectionRawSize", [](Block& b) { sectionOf(b, 0).SizeOfRawData += 0x200; }, false},
    {"lastSectionRawPointer",
     [](Block& b) { sectionOf(b, ntOf(b).FileHeader.NumberOfSections - 1).PointerToRawData += 0x200; }, false},
    // Short or garbled headers of the file.
    {"emptyFile", [](Block& b) { b.clear(); }, false},
    {"shorterThanTheDosHeader", [](Block& b) { b.resize(sizeof(IMAGE_DOS_HEADER) - 1); }, false},
    {"endsInsideTheFileHeader", [](Block& b) { b.resize(dosOf(b).e_lfanew + 10); }, false},
    {"endsOneByteShortOfTheSections", [](Block& b) { b.pop_back(); }, false},
    {"notMz", [](Block& b) { dosOf(b).e_magic = 0x4D5A; }, false},
    {"negativeLfanew", [](Block& b) { dosOf(b).e_lfanew = -8; }, false},
    {"lfanewPastTheEnd", [](Block& b) { dosOf(b).e_lfanew = static_cast<LONG>(b.size()) - 2; }, false},
    {"lfanewHuge", [](Block& b) { dosOf(b).e_lfanew = 0x7FFFFFF0; }, false},
    {"notPe", [](Block& b) { ntOf(b).Signature += 1; }, false},
    {"optionalHeaderTooSmall", [](Block& b) { ntOf(b).FileHeader.SizeOfOptionalHeader = 16; }, false},
    {"optionalHeaderHuge", [](Block& b) { ntOf(b).FileHeader.SizeOfOptionalHeader = 0xFFFF; }, false},
    {"sectionsPastTheEnd", [](Block& b) { ntOf(b).FileHeader.NumberOfSections = 0xFFFF; }, false},
    // The image's side is checked the same way.
    {"imageShort", [](Block&) {}, false, [](Block& b) { b.pop_back(); }},
    {"imageNotPe", [](Block&) {}, false, [](Block& b) { ntOf(b).Signature = 0; }},
};

void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.name; }

class ImageHeaders : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ImageHeaders, MatchOnlyWhenEveryComparedFieldIsTheSame) {
    const HeaderCase& c = GetParam();
    Block image = loadedHeaders();
    // Cases change section 1 and the last section, so at least two sections are needed.
    ASSERT_GE(ntOf(image).FileHeader.NumberOfSections, 2);
    // The file copy is taken before changeImage runs, so the two image-side cases compare a
    // changed image with unchanged file headers.
    Block file = image;
    c.changeFile(file);
    c.changeImage(image);

    // Each block is placed once against a guard after its end and once against a guard before its
    // start, so a read past either end faults.
    for (const bool guardAfter : {true, false}) {
        SCOPED_TRACE(guardAfter ? "guard page after the blocks" : "guard page before the blocks");
        const Guarded i(image, guardAfter);
        const Guarded f(file, guardAfter);
        ASSERT_TRUE(i.guarded() && f.guarded());
        // The loaded headers are passed first and the file's second.
        EXPECT_EQ(sameImageHeaders(i.span(), f.span()), c.same);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageHeaders, ::testing::ValuesIn(headerCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vornelix::toolkit
