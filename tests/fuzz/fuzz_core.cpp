// Properties of the decode rule and the text conversions on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "app/decode.h"
#include "portable/regex_engine.h"
#include "portable/utf.h"

namespace {

void require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

// Written apart from the code under test: decode each sequence by its bit
// pattern, then reject overlong forms, surrogates and code points past U+10FFFF.
bool isWellFormedUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        std::uint32_t codePoint = 0;
        std::uint32_t smallest = 0;
        if ((lead & 0x80) == 0) {
            length = 1;
            codePoint = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            codePoint = lead & 0x1F;
            smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            codePoint = lead & 0x0F;
            smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            codePoint = lead & 0x07;
            smallest = 0x10000;
        } else {
            return false;
        }
        if (bytes.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

bool isUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

int digitValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

// The decode rule as a plain scan.
std::string decodeByHand(std::string_view input)
{
    std::string out;
    std::size_t i = 0;
    while (i < input.size()) {
        if (input[i] == '%' && i + 2 < input.size() && isUpperHexDigit(input[i + 1]) && isUpperHexDigit(input[i + 2])) {
            out.push_back(static_cast<char>(digitValue(input[i + 1]) * 16 + digitValue(input[i + 2])));
            i += 3;
        } else {
            out.push_back(input[i]);
            ++i;
        }
    }
    for (char& c : out) {
        if (c == '+') {
            c = ' ';
        }
    }
    return out;
}

vornelix::Pattern compiled(std::string_view source)
{
    vornelix::PatternResult result = vornelix::Pattern::compile(source);
    require(result.pattern.has_value(), "the pattern compiles");
    return std::move(*result.pattern);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string decoded = vornelix::decodeText(input);
    require(decoded.find('+') == std::string::npos, "no + in a decoded text");
    require(decoded.size() <= input.size(), "a decoded text is never longer than its input");
    require(decoded == decodeByHand(input), "decodeText agrees with a plain scan");

    // The escape pattern through the first-byte jump, and the same language
    // through the plain search.
    static const vornelix::Pattern jumping = compiled(vornelix::escapePattern);
    static const vornelix::Pattern plain = compiled("(?:%)([0-9A-F]{2})");
    require(jumping.requiredFirstByte().has_value() && !plain.requiredFirstByte().has_value(),
            "the two patterns take the two search paths");
    require(vornelix::listMatches(jumping, input) == vornelix::listMatches(plain, input),
            "both search paths list the same matches");

    const std::u16string units = vornelix::utf8ToUtf16(input);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        require(unit != 0, "utf8ToUtf16 yields no zero unit");
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            require(i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF,
                    "a high surrogate from utf8ToUtf16 is followed by a low one");
            ++i;
        } else {
            require(unit < 0xDC00 || unit > 0xDFFF, "utf8ToUtf16 yields no lone low surrogate");
        }
    }
    if (isWellFormedUtf8(input) && input.find('\0') == std::string_view::npos) {
        require(vornelix::utf16ToUtf8(units) == input, "well-formed UTF-8 survives the way to UTF-16 and back");
    }

    // The same bytes read as UTF-16 units, as a box would hand them over.
    std::u16string boxUnits(size / 2, u'\0');
    for (std::size_t i = 0; i < boxUnits.size(); ++i) {
        boxUnits[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    const std::string fromBox = vornelix::utf16ToUtf8(boxUnits);
    require(isWellFormedUtf8(fromBox), "utf16ToUtf8 output is well-formed UTF-8");
    require(fromBox.find('\0') == std::string::npos, "utf16ToUtf8 stops at the first zero unit");
    require(vornelix::utf16ToUtf8(vornelix::utf8ToUtf16(fromBox)) == fromBox, "a box's text converts back unchanged");
    return 0;
}
