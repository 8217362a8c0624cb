// The application manifest as embedded (this test program carries the same
// resource as the program) and what Windows makes of it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <string_view>

#include "portable/utf.h"
#include "tests/expected_manifest.h"

namespace vornelix {
namespace {

std::string_view embeddedManifest() {
    // Type 24 is RT_MANIFEST; a null module searches the executable itself, and only id 1 in US
    // English is looked up, so a manifest under another language gives an empty view.
    const HRSRC resource =
        FindResourceExW(nullptr, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (resource == nullptr) {
        return {};
    }
    const HGLOBAL loaded = LoadResource(nullptr, resource);
    // The view points into the loaded executable and spans exactly SizeofResource bytes.
    return {static_cast<const char*>(LockResource(loaded)), SizeofResource(nullptr, resource)};
}

TEST(Manifest, IsResource24Id1InUsEnglishWithTheExpectedBytes) {
    EXPECT_EQ(embeddedManifest().size(), 880u);
    EXPECT_EQ(embeddedManifest(), tests::expectedManifest);
}

TEST(Manifest, IsUtf8WithoutMarkWithCrLfLinesAndNoFinalLineEnd) {
    const std::string_view manifest = embeddedManifest();
    ASSERT_FALSE(manifest.empty());

    EXPECT_EQ(manifest.substr(0, 5), "<?xml") << "no byte-order mark before the declaration";
    // The last 11 bytes are exactly the closing tag, so nothing, not even a line end, follows it.
    EXPECT_EQ(manifest.substr(manifest.size() - 11), "</assembly>");
    std::size_t lineEnds = 0;
    for (std::size_t i = 0; i < manifest.size(); ++i) {
        if (manifest[i] == '\n') {
            // A CR LF pair counts once, at its LF; a bare LF or CR is reported with its offset.
            EXPECT_TRUE(i > 0 && manifest[i - 1] == '\r') << "bare LF at byte " << i;
            ++lineEnds;
        } else if (manifest[i] == '\r') {
            EXPECT_TRUE(i + 1 < manifest.size() && manifest[i + 1] == '\n') << "bare CR at byte " << i;
        }
        EXPECT_NE(manifest[i], '\t') << "tab at byte " << i;
    }
    EXPECT_EQ(lineEnds, 14u);  // fifteen lines, the last without a line end
    // The bytes must come back unchanged from a round trip through UTF-16.
    EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(manifest)), manifest) << "not well-formed UTF-8";
}

TEST(Manifest, BringsCommonControls6) {
    const HMODULE controls = LoadLibraryW(L"comctl32.dll");
    ASSERT_NE(controls, nullptr);
    wchar_t path[MAX_PATH] = {};
    // The file name of the module actually loaded shows which comctl32 the manifest's activation
    // context picked.
    GetModuleFileNameW(controls, path, MAX_PATH);
    // Version 6 is a side-by-side assembly: it is never the comctl32 of the system folder.
    EXPECT_NE(std::wstring(path).find(L"common-controls_6595b64144ccf1df_6.0."), std::wstring::npos)
        << utf16ToUtf8(reinterpret_cast<const char16_t*>(path));
    FreeLibrary(controls);
}

TEST(Manifest, MakesTheProcessPerMonitorDpiAware) {
    // With no thread override, the thread's context follows the process default that the manifest
    // sets.
    const DPI_AWARENESS_CONTEXT context = GetThreadDpiAwarenessContext();
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(context), DPI_AWARENESS_PER_MONITOR_AWARE);
    // Where the system lacks V2, only the awareness level checked above applies.
    if (IsValidDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {
        EXPECT_TRUE(AreDpiAwarenessContextsEqual(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2))
            << "the first choice of the list is taken where the system has it";
    }
}

}  // namespace
}  // namespace vornelix
