#include "toolkit/stack_dump.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

#include "portable/utf.h"

namespace vornelix::toolkit {
namespace {

std::string toUtf8(const wchar_t* units, std::size_t count) {
    return utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(units), count));
}

std::string hex(std::uintptr_t value) {
    char buffer[2 + 2 * sizeof(value) + 1];
    std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(value));
    return buffer;
}

// Where the compared parts of a block of PE headers lie; nothing when the block is
// too short for them or holds no PE headers. Fields are copied out, as a block read
// from a file need not be aligned.
struct HeaderParts {
    std::span<const unsigned char> fileHeader;
    std::span<const unsigned char> optionalHeader;  // up to and including CheckSum
    std::span<const unsigned char> sections;
};

constexpr std::size_t optionalBytesCompared = offsetof(IMAGE_OPTIONAL_HEADER, CheckSum) + sizeof(DWORD);

std::optional<HeaderParts> partsOf(std::span<const unsigned char> block) {
    IMAGE_DOS_HEADER dos;
    if (block.size() < sizeof dos) {
        return {};
    }
    std::memcpy(&dos, block.data(), sizeof dos);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0) {
        return {};
    }
    // In 64 bits, so that no offset below wraps around.
    const std::uint64_t signatureAt = static_cast<std::uint64_t>(dos.e_lfanew);
    const std::uint64_t fileHeaderAt = signatureAt + sizeof(DWORD);
    const std::uint64_t optionalAt = fileHeaderAt + sizeof(IMAGE_FILE_HEADER);
    if (optionalAt > block.size()) {
        return {};
    }
    DWORD signature = 0;
    std::memcpy(&signature, block.data() + signatureAt, sizeof signature);
    IMAGE_FILE_HEADER file;
    std::memcpy(&file, block.data() + fileHeaderAt, sizeof file);
    if (signature != IMAGE_NT_SIGNATURE || file.SizeOfOptionalHeader < optionalBytesCompared) {
        return {};
    }
    // The section headers follow the optional header, whatever its size.
    const std::uint64_t sectionsAt = optionalAt + file.SizeOfOptionalHeader;
    const std::uint64_t sectionBytes = std::uint64_t{file.NumberOfSections} * sizeof(IMAGE_SECTION_HEADER);
    if (sectionsAt + sectionBytes > block.size()) {
        return {};
    }
    return HeaderParts{block.subspan(fileHeaderAt, sizeof file), block.subspan(optionalAt, optionalBytesCompared),
                       block.subspan(sectionsAt, sectionBytes)};
}

bool sameAt(std::span<const unsigned char> a, std::span<const unsigned char> b, std::size_t offset,
            std::size_t bytes) {
    return std::memcmp(a.data() + offset, b.data() + offset, bytes) == 0;
}

bool sameBytes(std::span<const unsigned char> a, std::span<const unsigned char> b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

// Closes a file handle when it goes.
struct FileCloser {
    void operator()(HANDLE file) const { CloseHandle(file); }
};
using UniqueFile = std::unique_ptr<void, FileCloser>;

// The function symbols of the program's own image, from the COFF symbol table that
// the GNU linker leaves in the file; a build without one gives frames without names.
// Not the debug helper: under Wine it parses all of this module's DWARF, a fifth of a
// second and tens of megabytes that stay, and asked to read every module it takes
// seconds; a look-up in a system module's symbols costs up to a fifth of a second
// each, so those frames stay module+offset. The table is read from the file anew
// for each dump, a millisecond's work, and let go afterwards.
class OwnSymbols {
public:
    OwnSymbols() {
        const HMODULE exe = GetModuleHandleW(nullptr);
        const auto* image = reinterpret_cast<const unsigned char*>(exe);
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
        base_ = reinterpret_cast<std::uintptr_t>(exe);
        size_ = nt->OptionalHeader.SizeOfImage;
        const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
        for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
            sections_.push_back({section->VirtualAddress, section->Misc.VirtualSize});
        }
        const auto headersEnd = reinterpret_cast<const unsigned char*>(section);
        readTable(std::span(image, static_cast<std::size_t>(headersEnd - image)),
                  nt->FileHeader.PointerToSymbolTable, nt->FileHeader.NumberOfSymbols);
    }

    // " name+0x12" for the function that holds `address`, else nothing; the
    // displacement shown is `shownDisplacement` more than that of `address`.
    std::string nameAt(std::uintptr_t address, std::uintptr_t shownDisplacement) const {
        if (address < base_ || address - base_ >= size_) {
            return {};
        }
        const auto rva = static_cast<std::uint32_t>(address - base_);
        std::size_t holder = 0;  // 1-based, as COFF numbers sections
        for (std::size_t i = 0; i < sections_.size(); ++i) {
            if (rva >= sections_[i].start && rva - sections_[i].start < sections_[i].size) {
                holder = i + 1;
            }
        }
        if (holder == 0) {
            return {};
        }
        std::optional<IMAGE_SYMBOL> best;
        std::uint32_t bestStart = 0;
        for (std::uint32_t i = 0; i < count_; ++i) {
            const IMAGE_SYMBOL symbol = symbolAt(i);
            i += symbol.NumberOfAuxSymbols;
            if (!ISFCN(symbol.Type) || symbol.SectionNumber != static_cast<SHORT>(holder) ||
                (symbol.StorageClass != IMAGE_SYM_CLASS_EXTERNAL && symbol.StorageClass != IMAGE_SYM_CLASS_STATIC)) {
                continue;
            }
            const std::uint32_t start = sections_[holder - 1].start + symbol.Value;
            if (start <= rva && (!best || start > bestStart)) {
                best = symbol;
                bestStart = start;
            }
        }
        if (!best) {
            return {};
        }
        return " " + demangled(nameOf(*best)) + "+" + hex(rva - bestStart + shownDisplacement);
    }

private:
    struct Section {
        std::uint32_t start;
        std::uint32_t size;
    };

    IMAGE_SYMBOL symbolAt(std::size_t index) const {
        IMAGE_SYMBOL symbol;
        std::memcpy(&symbol, table_.data() + index * IMAGE_SIZEOF_SYMBOL, IMAGE_SIZEOF_SYMBOL);
        return symbol;
    }

    // The symbols, then the string table, whose first four bytes give its size. The
    // path may name another file by now (an updater may rename a running exe aside
    // and put a new build there), whose table would give wrong names: its headers
    // are read first, through the same handle, and must be the image's.
    void readTable(std::span<const unsigned char> imageHeaders, DWORD offset, DWORD count) {
        if (offset == 0 || count == 0 || count > 0x1000000) {
            return;
        }
        wchar_t path[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
        if (length == 0 || length == MAX_PATH) {
            return;
        }
        const UniqueFile file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (file.get() == INVALID_HANDLE_VALUE) {
            return;
        }
        std::vector<unsigned char> fileHeaders(imageHeaders.size());
        if (!readAll(file.get(), reinterpret_cast<char*>(fileHeaders.data()), fileHeaders.size()) ||
            !sameImageHeaders(imageHeaders, fileHeaders)) {
            return;
        }
        const std::size_t symbolBytes = std::size_t{count} * IMAGE_SIZEOF_SYMBOL;
        std::string table(symbolBytes + 4, '\0');
        LARGE_INTEGER position{};
        position.QuadPart = offset;
        if (!SetFilePointerEx(file.get(), position, nullptr, FILE_BEGIN) ||
            !readAll(file.get(), table.data(), table.size())) {
            return;
        }
        std::uint32_t stringBytes = 0;
        std::memcpy(&stringBytes, table.data() + symbolBytes, sizeof stringBytes);
        if (stringBytes < 4 || stringBytes > 0x10000000) {
            return;
        }
        table.resize(symbolBytes + stringBytes);
        if (!readAll(file.get(), table.data() + symbolBytes + 4, stringBytes - 4)) {
            return;
        }
        table_ = std::move(table);
        // The last symbol's auxiliary records must lie inside the table too.
        std::size_t i = 0;
        while (i < count) {
            i += 1 + symbolAt(i).NumberOfAuxSymbols;
        }
        count_ = i == count ? count : 0;
    }

    static bool readAll(HANDLE file, char* into, std::size_t bytes) {
        while (bytes > 0) {
            DWORD got = 0;
            const DWORD chunk = bytes > 0x1000000 ? 0x1000000 : static_cast<DWORD>(bytes);
            if (!ReadFile(file, into, chunk, &got, nullptr) || got == 0) {
                return false;
            }
            into += got;
            bytes -= got;
        }
        return true;
    }

    // Eight bytes in place, or, when the first four are zero, an offset into the
    // string table.
    std::string nameOf(const IMAGE_SYMBOL& symbol) const {
        if (symbol.N.Name.Short != 0) {
            const auto* inPlace = reinterpret_cast<const char*>(symbol.N.ShortName);
            return std::string(inPlace, strnlen(inPlace, sizeof symbol.N.ShortName));
        }
        const std::size_t at = std::size_t{count_} * IMAGE_SIZEOF_SYMBOL + symbol.N.Name.Long;
        if (at >= table_.size()) {
            return "?";
        }
        return std::string(table_.c_str() + at, strnlen(table_.c_str() + at, table_.size() - at));
    }

    static std::string demangled(const std::string& name) {
#if __has_include(<cxxabi.h>)
        int status = 0;
        char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
        if (plain != nullptr) {
            std::string result = status == 0 ? std::string(plain) : name;
            std::free(plain);
            return result;
        }
#endif
        return name;
    }

    std::uintptr_t base_ = 0;
    std::uintptr_t size_ = 0;
    std::vector<Section> sections_;
    std::string table_;
    std::uint32_t count_ = 0;  // 0 when the table could not be read whole
};

// "name.dll+0x1234", the module that holds the address, or the bare address.
std::string moduleAndOffset(std::uintptr_t address) {
    HMODULE module = nullptr;
    // UNCHANGED_REFCOUNT: only a look-up; the module stays loaded because its code runs.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(address), &module) ||
        reinterpret_cast<std::uintptr_t>(module) > address) {
        return hex(address);
    }
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring_view name(path, length);
    if (const auto slash = name.find_last_of(L"\\/"); slash != std::wstring_view::npos) {
        name.remove_prefix(slash + 1);
    }
    const std::string base = name.empty() ? std::string("?") : toUtf8(name.data(), name.size());
    return base + "+" + hex(address - reinterpret_cast<std::uintptr_t>(module));
}

}  // namespace

// Out of line, so that skipping one frame skips exactly this function.
#ifdef _MSC_VER
__declspec(noinline)
#else
__attribute__((noinline))
#endif
    StackFrames captureStack() {
    StackFrames frames;
    const WORD count =
        RtlCaptureStackBackTrace(1, static_cast<DWORD>(frames.addresses.size()), frames.addresses.data(), nullptr);
    // Past the thread's first frame some systems hand back zeros and leftovers.
    while (frames.count < count && frames.addresses[frames.count] != nullptr) {
        ++frames.count;
    }
    return frames;
}

bool sameImageHeaders(std::span<const unsigned char> image, std::span<const unsigned char> file) {
    const auto a = partsOf(image);
    const auto b = partsOf(file);
    if (!a || !b) {
        return false;
    }
    const auto& x = a->optionalHeader;
    const auto& y = b->optionalHeader;
    return sameBytes(a->fileHeader, b->fileHeader) &&
           sameAt(x, y, offsetof(IMAGE_OPTIONAL_HEADER, Magic), sizeof(WORD)) &&
           sameAt(x, y, offsetof(IMAGE_OPTIONAL_HEADER, SizeOfImage), sizeof(DWORD)) &&
           sameAt(x, y, offsetof(IMAGE_OPTIONAL_HEADER, CheckSum), sizeof(DWORD)) &&
           sameBytes(a->sections, b->sections);
}

std::string renderStack(const StackFrames& frames) {
    const OwnSymbols symbols;
    std::string dump;
    for (std::size_t i = 0; i < frames.count && i < frames.addresses.size(); ++i) {
        const auto address = reinterpret_cast<std::uintptr_t>(frames.addresses[i]);
        // A frame is a return address, which lies in the next function when the call
        // was the last instruction of its own: the call's last byte is looked up.
        dump += "#" + std::to_string(i) + " " + moduleAndOffset(address) + symbols.nameAt(address - 1, 1) + "\n";
    }
    return dump;
}

}  // namespace vornelix::toolkit
