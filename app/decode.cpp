#include "app/decode.h"

#include "portable/hex.h"
#include "portable/text.h"

namespace vornelix {

std::string decodeEscapeMatch(const SubMatchList& match)
{
    if (match.size() < 2) {
        return {};
    }
    // A private copy, decoded over itself; the list and the text it views stay as they are.
    std::string buffer(match[1]);
    const HexDecodeResult decoded = hexDecode(buffer.data(), buffer.data(), buffer.size());
    buffer.resize(decoded.count);
    return buffer;
}

std::string decodeText(std::string_view input)
{
    // The constant pattern always compiles.
    const PatternResult compiled = Pattern::compile(escapePattern);
    const std::string replaced = RegexReplaceWithACallback(*compiled.pattern, input, decodeEscapeMatch);
    return replaceAll(replaced, "+", " ");
}

}  // namespace vornelix
