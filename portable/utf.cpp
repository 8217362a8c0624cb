/*
 * Converts between UTF-8 and UTF-16 and checks single UTF-8 sequences. utf8SequenceLength is the
 * one validity check, and utf8ToUtf16 decodes only what it accepts. Every invalid input becomes
 * U+FFFD, and both conversions treat a zero unit or byte as the end of a control's text.
 */
#include "portable/utf.h"

#include <cstdint>

namespace vornelix {
namespace {

constexpr char16_t replacementCharacter = 0xFFFD;

// Continuation bytes have the bit pattern 10xxxxxx.
bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Encodes one code point in one to four bytes by its range; U+00E9 becomes C3 A9. Callers pass
// only values up to U+10FFFF.
void appendUtf8(std::string& out, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::size_t utf8SequenceLength(std::string_view bytes, std::size_t at)
{
    if (at >= bytes.size()) {
        return 0;
    }
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byteAt(at);
    if (lead < 0x80) {
        return 1;
    }
    // The second byte's range depends on the lead byte: that is what rules out
    // overlong forms, surrogate code points and anything above U+10FFFF.
    std::size_t length = 0;
    // The default second-byte range is the full continuation range, 0x80 to 0xBF.
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    // C0 and C1 would only encode values below 0x80 in two bytes, which is an overlong form.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead == 0xE0) {
        length = 3;
        // After E0, a second byte below A0 would give a value under U+0800, which is overlong.
        secondLow = 0xA0;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        length = 3;
    } else if (lead == 0xED) {
        length = 3;
        // After ED, a second byte above 9F would encode the surrogates U+D800 to U+DFFF.
        secondHigh = 0x9F;
    } else if (lead == 0xF0) {
        length = 4;
        // After F0, a second byte below 90 would give a value under U+10000.
        secondLow = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        length = 4;
    } else if (lead == 0xF4) {
        length = 4;
        // After F4, a second byte above 8F would go past U+10FFFF.
        secondHigh = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is rejected.
    if (bytes.size() - at < length) {
        return 0;
    }
    const unsigned char second = byteAt(at + 1);
    if (second < secondLow || second > secondHigh) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!isContinuation(byteAt(at + i))) {
            return 0;
        }
    }
    return length;
}

std::string utf16ToUtf8(std::u16string_view units)
{
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        // Everything after the first zero unit is dropped.
        if (unit == 0) {
            break;
        }
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
        } else if (isHighSurrogate(unit) && i + 1 < units.size() && isLowSurrogate(units[i + 1])) {
            const std::uint32_t codePoint =
                0x10000 + ((static_cast<std::uint32_t>(unit) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            appendUtf8(out, codePoint);
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            // A surrogate without its partner, or in the wrong order, cannot be encoded, so it
            // becomes U+FFFD.
            appendUtf8(out, replacementCharacter);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // Zero is kept out of the fast path so that it falls through to U+FFFD below.
        if (lead != 0 && lead < 0x80) {
            out.push_back(static_cast<char16_t>(lead));
            ++i;
            continue;
        }
        const std::size_t length = lead == 0 ? 0 : utf8SequenceLength(bytes, i);
        if (length == 0) {
            out.push_back(replacementCharacter);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four. C3 A9 gives 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
        std::uint32_t codePoint = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            codePoint = (codePoint << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        }
        if (codePoint < 0x10000) {
            out.push_back(static_cast<char16_t>(codePoint));
        } else {
            // U+1F600 minus 0x10000 is 0xF600; its top ten bits, 0x3D, give D83D, and its low ten
            // bits, 0x200, give DE00.
            codePoint -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
        }
        i += length;
    }
    return out;
}

}  // namespace vornelix
