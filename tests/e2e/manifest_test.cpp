// The embedded application manifest and what it gets the running process, and the
// executable's own headers: what kind of program Windows takes it for.
#include <windows.h>

#include <gtest/gtest.h>

#include <psapi.h>
#include <wctype.h>

#include <algorithm>
#include <cstring>
#include <shlwapi.h>

#include "tests/e2e/session.h"
#include "tests/expected_manifest.h"

namespace vornelix::e2e {
namespace {

using namespace std::chrono_literals;

// Deleter for UniqueLibrary: frees only a non-null module.
struct LibraryFree {
    void operator()(HMODULE m) const {
        if (m) FreeLibrary(m);
    }
};
using UniqueLibrary = std::unique_ptr<std::remove_pointer_t<HMODULE>, LibraryFree>;

// Reads the whole file, or returns an empty string if it cannot be opened; the size comes from the
// low 32 bits of GetFileSize, and the result is trimmed to the bytes actually read.
std::string readFile(const std::wstring& path) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return {};
    std::string bytes(GetFileSize(file.get(), nullptr), '\0');
    DWORD got = 0;
    ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    bytes.resize(got);
    return bytes;
}

// Takes the path by value so it can be lowercased in place; both the side-by-side store folder and
// the version 6.0 assembly name must appear.
bool isCommonControlsSix(std::wstring path) {
    for (auto& c : path) c = static_cast<wchar_t>(towlower(c));
    return path.find(L"\\winsxs\\") != std::wstring::npos &&
           path.find(L"common-controls_6595b64144ccf1df_6.0.") != std::wstring::npos;
}

// The class atom of a BUTTON made here, with or without an activation context made
// from vornelix.exe's manifest.
struct ButtonClass {
    // Stays 0 when the activation context fails or no window was made.
    ATOM atom = 0;
};

// Builds an activation context from manifest resource 1 of the exe under test, creates a hidden
// popup BUTTON while it is active, then reads that window's class atom; without the context, the
// button gets the process's default class.
ButtonClass buttonClass(bool inContextOfTheExe) {
    HANDLE context = INVALID_HANDLE_VALUE;
    ULONG_PTR cookie = 0;
    if (inContextOfTheExe) {
        ACTCTXW ctx{};
        ctx.cbSize = sizeof ctx;
        ctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        const std::wstring exe = vornelixPath();
        // lpSource points into `exe`, which lives until the function returns.
        ctx.lpSource = exe.c_str();
        ctx.lpResourceName = MAKEINTRESOURCEW(1);
        context = CreateActCtxW(&ctx);
        if (context == INVALID_HANDLE_VALUE || !ActivateActCtx(context, &cookie)) return {};
    }
    HWND button = CreateWindowExW(0, L"BUTTON", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Deactivation comes right after creation: the window's class was chosen when it was made, so
    // the atom read afterwards still reflects the context.
    if (inContextOfTheExe) {
        DeactivateActCtx(0, cookie);
        ReleaseActCtx(context);
    }
    ButtonClass out;
    // A button that failed to be created gives atom 0 here, which the tests reject.
    out.atom = static_cast<ATOM>(GetClassWord(button, GCW_ATOM));
    DestroyWindow(button);
    return out;
}

// Each enumerator stores integer IDs as they are and maps any string name to all ones, so a named
// resource can never equal 24 (RT_MANIFEST) or 1.
TEST(Manifest, IsTheOnlyResourceTypeTwentyFourIdOneLanguage1033WithTheExpectedBytes) {
    UniqueLibrary exe(LoadLibraryExW(vornelixPath().c_str(), nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    ASSERT_TRUE(exe) << GetLastError();
    std::vector<ULONG_PTR> types;
    EnumResourceTypesW(
        exe.get(),
        [](HMODULE, LPWSTR type, LONG_PTR param) -> BOOL {
            reinterpret_cast<std::vector<ULONG_PTR>*>(param)->push_back(
                IS_INTRESOURCE(type) ? reinterpret_cast<ULONG_PTR>(type) : ~ULONG_PTR{0});
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&types));
    EXPECT_EQ(types, std::vector<ULONG_PTR>{24}) << "the manifest should be the only resource";

    std::vector<ULONG_PTR> names;
    EnumResourceNamesW(
        exe.get(), RT_MANIFEST,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) -> BOOL {
            reinterpret_cast<std::vector<ULONG_PTR>*>(param)->push_back(
                IS_INTRESOURCE(name) ? reinterpret_cast<ULONG_PTR>(name) : ~ULONG_PTR{0});
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&names));
    EXPECT_EQ(names, std::vector<ULONG_PTR>{1});

    std::vector<WORD> languages;
    EnumResourceLanguagesW(
        exe.get(), RT_MANIFEST, MAKEINTRESOURCEW(1),
        [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) -> BOOL {
            reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&languages));
    EXPECT_EQ(languages, std::vector<WORD>{1033});

    // The exact type, name and language confirmed above, looked up directly.
    HRSRC found = FindResourceExW(exe.get(), RT_MANIFEST, MAKEINTRESOURCEW(1), 1033);
    ASSERT_TRUE(found);
    const DWORD size = SizeofResource(exe.get(), found);
    // The pointer points into the image loaded as a data file; it stays valid while `exe` holds
    // the module.
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(exe.get(), found)));
    ASSERT_TRUE(bytes);
    const std::string embedded(bytes, size);
    // The length check reports a size mismatch on its own before the byte-by-byte comparison.
    EXPECT_EQ(embedded.size(), 880u);
    EXPECT_EQ(embedded, tests::expectedManifest);
}

TEST(Manifest, ItsActivationContextGetsTheVersionSixControls) {
    const ButtonClass plain = buttonClass(false);
    const ButtonClass six = buttonClass(true);
    ASSERT_NE(plain.atom, 0);
    ASSERT_NE(six.atom, 0);
    // The version 6 button is a class of its own, registered by the side-by-side comctl32.
    EXPECT_NE(six.atom, plain.atom);
}

// Both reference atoms come from the driver, one made under the exe's manifest and one without it,
// and each of the program's buttons is compared with them.
TEST(Manifest, TheRunningProgramUsesTheVersionSixControls) {
    const ButtonClass plain = buttonClass(false);
    const ButtonClass six = buttonClass(true);
    Session s;
    ASSERT_TRUE(startVornelix(s));
    for (HWND button : {s.tree.decode, s.tree.copy}) {
        const auto atom = static_cast<ATOM>(GetClassWord(button, GCW_ATOM));
        EXPECT_EQ(atom, six.atom) << narrow(textOf(button));
        EXPECT_NE(atom, plain.atom) << narrow(textOf(button));
    }

    // Room for 512 handles; `needed` reports the bytes for all modules, and the resize keeps only
    // what was filled: for example, 800 bytes gives 100 entries, and more than 512 modules still
    // leaves 512.
    std::vector<HMODULE> modules(512);
    DWORD needed = 0;
    ASSERT_TRUE(EnumProcessModulesEx(s.child->process(), modules.data(),
                                     static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed,
                                     LIST_MODULES_ALL));
    modules.resize(std::min<size_t>(modules.size(), needed / sizeof(HMODULE)));
    std::vector<std::wstring> comctls;
    for (HMODULE m : modules) {
        // The path stays empty if the name cannot be read, so such a module never counts as
        // comctl32.
        wchar_t path[MAX_PATH] = L"";
        GetModuleFileNameExW(s.child->process(), m, path, MAX_PATH);
        if (_wcsicmp(PathFindFileNameW(path), L"comctl32.dll") == 0) comctls.push_back(path);
    }
    ASSERT_FALSE(comctls.empty()) << "no comctl32 in the process";
    // Several comctl32 copies may be loaded; one from the version 6 assembly is enough, and the
    // first path found is printed when none is.
    EXPECT_TRUE(std::any_of(comctls.begin(), comctls.end(), isCommonControlsSix)) << narrow(comctls.front());
}

// The symbol's address in the image, from the COFF symbol table that the GNU linker
// leaves in the file (symbol values there are offsets into their section); 0 if absent.
DWORD symbolRva(const std::string& file, const IMAGE_NT_HEADERS64& nt, const IMAGE_SECTION_HEADER* sections,
                const char* wanted) {
    // The table is NumberOfSymbols records of IMAGE_SIZEOF_SYMBOL (18) bytes at
    // PointerToSymbolTable, and the string table follows it directly; its 4-byte length field must
    // fit in the file, or the function returns 0.
    const size_t symbols = nt.FileHeader.PointerToSymbolTable;
    const size_t count = nt.FileHeader.NumberOfSymbols;
    const size_t strings = symbols + count * IMAGE_SIZEOF_SYMBOL;
    if (symbols == 0 || strings + 4 > file.size()) return 0;
    for (size_t i = 0; i < count; ++i) {
        IMAGE_SYMBOL symbol;
        std::memcpy(&symbol, file.data() + symbols + i * IMAGE_SIZEOF_SYMBOL, IMAGE_SIZEOF_SYMBOL);
        std::string name;
        // A non-zero first word means the name is stored in place in up to 8 bytes, with no
        // terminator when all 8 are used, hence strnlen; otherwise Long is an offset into the
        // string table, read only if it lies inside the file.
        if (symbol.N.Name.Short != 0) {
            const auto* inPlace = reinterpret_cast<const char*>(symbol.N.ShortName);
            name.assign(inPlace, strnlen(inPlace, 8));
        } else if (strings + symbol.N.Name.Long < file.size()) {
            name = file.c_str() + strings + symbol.N.Name.Long;
        }
        // Section numbers start at 1; zero and negative values name no section, and numbers past
        // the table are ignored.
        if (name == wanted && symbol.SectionNumber > 0 && symbol.SectionNumber <= nt.FileHeader.NumberOfSections)
            return sections[symbol.SectionNumber - 1].VirtualAddress + symbol.Value;
        // Auxiliary records follow their symbol and are skipped so they are not read as symbols;
        // one aux record skips one 18-byte slot.
        i += symbol.NumberOfAuxSymbols;
    }
    return 0;
}

// A 64-bit GUI program that asks for Windows 7 (6.1) and starts in the C runtime's
// mainCRTStartup, which calls main: not WinMain, and no console.
TEST(Executable, IsAnX64GuiProgramForWindows7EnteredAtMainCrtStartup) {
    const std::string file = readFile(vornelixPath());
    ASSERT_GE(file.size(), sizeof(IMAGE_DOS_HEADER)) << narrow(vornelixPath());
    IMAGE_DOS_HEADER dos;
    std::memcpy(&dos, file.data(), sizeof dos);
    ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
    // e_lfanew locates the NT headers, so the whole 64-bit header set must fit in the file before
    // it is copied.
    ASSERT_GE(file.size(), static_cast<size_t>(dos.e_lfanew) + sizeof(IMAGE_NT_HEADERS64));
    IMAGE_NT_HEADERS64 nt;
    std::memcpy(&nt, file.data() + dos.e_lfanew, sizeof nt);
    ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);

    EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_EQ(nt.OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC) << "not PE32+";
    EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
    EXPECT_EQ(nt.OptionalHeader.MajorSubsystemVersion, 6);
    EXPECT_EQ(nt.OptionalHeader.MinorSubsystemVersion, 1);
    EXPECT_EQ(nt.OptionalHeader.MajorOperatingSystemVersion, 6);
    EXPECT_EQ(nt.OptionalHeader.MinorOperatingSystemVersion, 1);

    // The section table begins after the optional header at the size the file header gives, not at
    // sizeof of the structure.
    const size_t sectionsAt = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                              nt.FileHeader.SizeOfOptionalHeader;
    ASSERT_GE(file.size(), sectionsAt + nt.FileHeader.NumberOfSections * sizeof(IMAGE_SECTION_HEADER));
    std::vector<IMAGE_SECTION_HEADER> sections(nt.FileHeader.NumberOfSections);
    std::memcpy(sections.data(), file.data() + sectionsAt, sections.size() * sizeof(IMAGE_SECTION_HEADER));
    const DWORD entry = symbolRva(file, nt, sections.data(), "mainCRTStartup");
    ASSERT_NE(entry, 0u) << "no mainCRTStartup in the symbol table";
    // The entry point and the symbol are both image-relative addresses, so they must be equal.
    EXPECT_EQ(nt.OptionalHeader.AddressOfEntryPoint, entry);
}

}  // namespace
}  // namespace vornelix::e2e
