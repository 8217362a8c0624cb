// The application manifest that vornelix.exe carries, byte for byte: written out
// here rather than read from the file it is built from, so that a change to that
// file shows.
#pragma once

#include <string_view>

namespace vornelix::tests {

inline constexpr std::string_view expectedManifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
    "    <assemblyIdentity version=\"1.0.0.0\" processorArchitecture=\"*\" name=\"vornelix\" type=\"win32\"/>\r\n"
    "    <dependency>\r\n"
    "        <dependentAssembly>\r\n"
    "            <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""
    " processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\r\n"
    "        </dependentAssembly>\r\n"
    "    </dependency>\r\n"
    "    <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\r\n"
    "        <windowsSettings>\r\n"
    "            <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
    "PerMonitorV2, PerMonitor</dpiAwareness>\r\n"
    "            <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">True</dpiAware>\r\n"
    "        </windowsSettings>\r\n"
    "    </application>\r\n"
    "</assembly>";
static_assert(expectedManifest.size() == 880);

}  // namespace vornelix::tests
