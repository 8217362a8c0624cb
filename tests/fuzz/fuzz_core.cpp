// The decode rule, the listing, the hexadecimal decoder and both text
// conversions on arbitrary bytes, each against a plain reference of its own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/decode.h"
#include "portable/hex.h"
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

// The references below are written apart from the code under test, one byte
// or one unit at a time, the slow and obvious way.

struct Sequence {
    std::uint32_t codePoint;
    std::size_t length;
};

// The well-formed sequence at bytes[i], read by its bit pattern and then
// checked: shortest form, no surrogate code point, nothing past U+10FFFF.
std::optional<Sequence> sequenceAt(std::string_view bytes, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    std::uint32_t smallest = 0;
    if ((lead & 0x80) == 0) {
        return Sequence{lead, 1};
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
        return std::nullopt;
    }
    if (bytes.size() - i < length) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[i + k]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return std::nullopt;
    }
    return Sequence{codePoint, length};
}

bool isWellFormedUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const std::optional<Sequence> sequence = sequenceAt(bytes, i);
        if (!sequence) {
            return false;
        }
        i += sequence->length;
    }
    return true;
}

void appendUtf16(std::u16string& out, std::uint32_t codePoint)
{
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
    } else {
        out.push_back(static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
    }
}

// A whole sequence per code point; every other byte, and a zero byte, one U+FFFD.
std::u16string utf8ToUtf16ByHand(std::string_view bytes)
{
    std::u16string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::optional<Sequence> sequence = bytes[i] != '\0' ? sequenceAt(bytes, i) : std::nullopt;
        if (sequence) {
            appendUtf16(out, sequence->codePoint);
            i += sequence->length;
        } else {
            out.push_back(u'\uFFFD');
            ++i;
        }
    }
    return out;
}

void appendUtf8(std::string& out, std::uint32_t codePoint)
{
    // Six bits a byte, from the last one back; the lead takes the length marks.
    std::string bytes;
    std::size_t length = codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
    static constexpr unsigned char marks[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    for (std::size_t k = length; k > 1; --k) {
        bytes.insert(bytes.begin(), static_cast<char>(0x80 | (codePoint & 0x3F)));
        codePoint >>= 6;
    }
    bytes.insert(bytes.begin(), static_cast<char>(marks[length] | codePoint));
    out += bytes;
}

// Up to the first zero unit; a high surrogate and a low one after it make one
// code point, any other surrogate unit one U+FFFD.
std::string utf16ToUtf8ByHand(std::u16string_view units)
{
    std::string out;
    for (std::size_t i = 0; i < units.size() && units[i] != 0; ++i) {
        const char16_t unit = units[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800u) << 10) + (units[i + 1] - 0xDC00u));
            ++i;
        } else if (high || low) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

struct HexDecoded {
    std::string bytes;
    bool error;
};

// Pair by pair, stopping at the first pair that is not two digits.
HexDecoded hexDecodeByHand(std::string_view digits)
{
    HexDecoded out{{}, digits.size() % 2 != 0};
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        const int high = hexValue(digits[i]);
        const int low = hexValue(digits[i + 1]);
        if (high < 0 || low < 0) {
            out.error = true;
            break;
        }
        out.bytes.push_back(static_cast<char>(high * 16 + low));
    }
    return out;
}

bool isUpperHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The matches of the escape pattern: every percent sign with two capital
// digits after it, scanned on from behind the third byte.
std::vector<std::int64_t> escapesByHand(std::string_view input)
{
    std::vector<std::int64_t> offsets;
    for (std::size_t i = 0; i < input.size();) {
        if (input[i] == '%' && i + 2 < input.size() && isUpperHexDigit(input[i + 1]) &&
            isUpperHexDigit(input[i + 2])) {
            const auto at = static_cast<std::int64_t>(i);
            offsets.insert(offsets.end(), {at, at + 3, at + 1, at + 3});
            i += 3;
        } else {
            ++i;
        }
    }
    return offsets;
}

// The decode rule as a plain scan.
std::string decodeByHand(std::string_view input)
{
    std::string out;
    std::size_t i = 0;
    while (i < input.size()) {
        if (input[i] == '%' && i + 2 < input.size() && isUpperHexDigit(input[i + 1]) && isUpperHexDigit(input[i + 2])) {
            out.push_back(static_cast<char>(hexValue(input[i + 1]) * 16 + hexValue(input[i + 2])));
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

void checkHexDecode(std::string_view digits)
{
    const HexDecoded expected = hexDecodeByHand(digits);
    std::string dst(digits.size() / 2 + 1, '\x5A');
    const vornelix::HexDecodeResult apart = vornelix::hexDecode(dst.data(), digits.data(), digits.size());
    require(apart.count == expected.bytes.size() && apart.error == expected.error,
            "hexDecode counts and fails like a pairwise decode");
    require(dst.compare(0, apart.count, expected.bytes) == 0, "hexDecode writes the bytes of a pairwise decode");
    require(dst.find_first_not_of('\x5A', apart.count) == std::string::npos, "hexDecode writes nothing past its count");
    std::string inPlace(digits);
    const vornelix::HexDecodeResult over = vornelix::hexDecode(inPlace.data(), inPlace.data(), inPlace.size());
    require(over.count == apart.count && inPlace.compare(0, over.count, expected.bytes) == 0,
            "hexDecode over its own source gives the same bytes");
}

vornelix::Pattern compiled(vornelix::PatternResult result)
{
    require(result.pattern.has_value(), "the pattern compiles");
    return std::move(*result.pattern);
}

void checkDecodeAndListing(std::string_view text)
{
    require(vornelix::decodeText(text) == decodeByHand(text), "decodeText agrees with a plain scan");

    // The escape pattern through the first-byte jump and through the plain search.
    static const vornelix::Pattern jumping = compiled(vornelix::Pattern::compile(vornelix::escapePattern));
    static const vornelix::Pattern plain = compiled(vornelix::Pattern::compileForPlainSearch(vornelix::escapePattern));
    require(jumping.requiredFirstByte().has_value(), "the escape pattern takes the first-byte jump");
    const std::vector<std::int64_t> escapes = escapesByHand(text);
    require(vornelix::listMatches(jumping, text) == escapes, "the jump lists the escapes of a plain scan");
    require(vornelix::listMatches(plain, text) == escapes, "the plain search lists the escapes of a plain scan");
}

void checkUtf8ToUtf16(std::string_view bytes)
{
    const std::u16string units = vornelix::utf8ToUtf16(bytes);
    require(units == utf8ToUtf16ByHand(bytes), "utf8ToUtf16 agrees with a byte-by-byte decode");
    if (isWellFormedUtf8(bytes) && bytes.find('\0') == std::string_view::npos) {
        require(vornelix::utf16ToUtf8(units) == bytes, "well-formed UTF-8 survives the way to UTF-16 and back");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    checkDecodeAndListing(input);
    checkHexDecode(input);
    checkUtf8ToUtf16(input);

    // The same bytes as pieces that escapes are made of, so that escapes, runs
    // of them and escaped multi-byte characters come often: a byte picks one
    // piece by its value.
    static constexpr std::string_view pieces[] = {
        "%", "%", "%", "%", "%", "%", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E",
        "F", "a", "f", "g", "+", "\xC3", "\xA9", "\xE2", "\x82", "\xFF", std::string_view("\0", 1)};
    std::string escapeText;
    for (std::size_t i = 0; i < size; ++i) {
        escapeText += pieces[data[i] % std::size(pieces)];
    }
    checkDecodeAndListing(escapeText);
    checkUtf8ToUtf16(vornelix::decodeText(escapeText));

    // The same bytes as digits, so that long runs decode too: each byte as its
    // two digits, in capitals or small letters by its lowest bit; an odd size
    // drops the last digit.
    std::string digits;
    for (std::size_t i = 0; i < size; ++i) {
        const char* alphabet = (data[i] & 1) != 0 ? "0123456789abcdef" : "0123456789ABCDEF";
        digits.push_back(alphabet[data[i] >> 4]);
        digits.push_back(alphabet[data[i] & 15]);
    }
    if (size % 2 != 0) {
        digits.pop_back();
    }
    checkHexDecode(digits);

    // The same bytes read as UTF-16 units, as a box would hand them over.
    std::u16string boxUnits(size / 2, u'\0');
    for (std::size_t i = 0; i < boxUnits.size(); ++i) {
        boxUnits[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    const std::string fromBox = vornelix::utf16ToUtf8(boxUnits);
    require(fromBox == utf16ToUtf8ByHand(boxUnits), "utf16ToUtf8 agrees with a unit-by-unit encode");
    require(vornelix::utf16ToUtf8(vornelix::utf8ToUtf16(fromBox)) == fromBox, "a box's text converts back unchanged");
    return 0;
}
