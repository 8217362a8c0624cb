// The decode rule on 1 MiB and 10 MiB of three kinds of text.
//
//   bench_decode [benchmark flags]      run the benchmarks
//   bench_decode --write-inputs DIR     write every input, and decodeText of it,
//                                       to DIR (NAME.in, NAME.out) for the
//                                       comparison with Python
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/decode.h"
#include "portable/regex_engine.h"

namespace {

// xorshift64*: the same inputs on every machine and every run.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next()
    {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 2685821657736338717ULL;
    }

    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

    template <std::size_t N>
    std::string_view pick(const std::string_view (&choices)[N])
    {
        return choices[below(N)];
    }

private:
    std::uint64_t state_;
};

// Appends piece unless it would overrun size; true while there was room.
bool append(std::string& text, std::string_view piece, std::size_t size)
{
    if (text.size() + piece.size() > size) {
        return false;
    }
    text += piece;
    return true;
}

// Whole pieces only, so that no escape or character is cut; the last bytes are filler.
void fill(std::string& text, std::size_t size) { text.resize(size, 'x'); }

constexpr std::string_view words[] = {
    "the", "of", "and", "window", "text", "decode", "output", "input", "box", "button", "plain",
    "escape", "percent", "sign", "character", "clipboard", "vornelix", "Windows", "line", "value",
};

// Prose: no percent sign and no plus sign, so nothing to decode.
std::string plainText(std::size_t size)
{
    constexpr std::string_view separators[] = {" ", " ", " ", " ", " ", ", ", ". ", "; ", ": ", "!\r\n", "?\n"};
    Random random(1);
    std::string text;
    text.reserve(size + 32);
    while (append(text, random.pick(words), size) && append(text, random.pick(separators), size)) {
    }
    fill(text, size);
    return text;
}

// URL-like text: paths and queries with escapes, "+" for blanks, and percent
// signs that start no escape.
std::string mixedText(std::size_t size)
{
    constexpr std::string_view pieces[] = {
        "/docs/", "/search?q=", "&lang=en", "&page=2", "+", "+", "+", "%20", "%2F", "%3D", "%26", "%3F",
        "%C3%A9", "%E2%82%AC", "%F0%9F%98%80", "100% ", "%zz", "%4 ", "-", "_", ".html", "#top",
    };
    Random random(2);
    std::string text;
    text.reserve(size + 32);
    while (append(text, random.pick(words), size) && append(text, random.pick(pieces), size)) {
    }
    fill(text, size);
    return text;
}

// Nothing but escapes of printable ASCII bytes, "+" (%2B) left out: urllib's
// unquote_plus turns "+" into " " before it decodes, so it would keep a "+"
// from %2B where the decode rule gives " ".
std::string denseEscapes(std::size_t size)
{
    constexpr char digits[] = "0123456789ABCDEF";
    Random random(3);
    std::string text;
    text.reserve(size + 3);
    for (;;) {
        std::size_t byte = 0x2B;
        while (byte == 0x2B) {
            byte = 0x20 + random.below(0x7F - 0x20);
        }
        const char escape[] = {'%', digits[byte >> 4], digits[byte & 15]};
        if (!append(text, std::string_view(escape, 3), size)) {
            break;
        }
    }
    fill(text, size);
    return text;
}

struct Input {
    std::string name;
    std::string text;
};

const std::vector<Input>& inputs()
{
    static const std::vector<Input> all = [] {
        std::vector<Input> made;
        for (const auto& [sizeName, size] : {std::pair<const char*, std::size_t>{"1MiB", 1u << 20},
                                             std::pair<const char*, std::size_t>{"10MiB", 10u << 20}}) {
            made.push_back({std::string("plain/") + sizeName, plainText(size)});
            made.push_back({std::string("mixed/") + sizeName, mixedText(size)});
            made.push_back({std::string("dense/") + sizeName, denseEscapes(size)});
        }
        return made;
    }();
    return all;
}

void decodeBenchmark(benchmark::State& state, const Input* input)
{
    for (auto _ : state) {
        std::string decoded = vornelix::decodeText(input->text);
        benchmark::DoNotOptimize(decoded.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input->text.size()));
}

// The listing alone, with the first-byte jump and with the same language
// written so that the plain search runs.
void listingBenchmark(benchmark::State& state, const Input* input, std::string_view source)
{
    const vornelix::PatternResult compiled = vornelix::Pattern::compile(source);
    for (auto _ : state) {
        auto offsets = vornelix::listMatches(*compiled.pattern, input->text);
        benchmark::DoNotOptimize(offsets.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input->text.size()));
}

bool writeFile(const std::string& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

std::string fileName(std::string name)
{
    for (char& c : name) {
        if (c == '/') {
            c = '-';
        }
    }
    return name;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string_view(argv[1]) == "--write-inputs") {
        const std::string folder = argv[2];
        for (const Input& input : inputs()) {
            const std::string base = folder + "/" + fileName(input.name);
            if (!writeFile(base + ".in", input.text) || !writeFile(base + ".out", vornelix::decodeText(input.text))) {
                std::fprintf(stderr, "bench_decode: cannot write %s\n", base.c_str());
                return 1;
            }
        }
        return 0;
    }

    for (const Input& input : inputs()) {
        benchmark::RegisterBenchmark(("decode/" + input.name).c_str(), decodeBenchmark, &input)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    for (const Input& input : inputs()) {
        if (input.text.size() != (1u << 20)) {
            continue;
        }
        benchmark::RegisterBenchmark(("list.jump/" + input.name).c_str(), listingBenchmark, &input,
                                     vornelix::escapePattern)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("list.plain/" + input.name).c_str(), listingBenchmark, &input,
                                     std::string_view("(?:%)([0-9A-F]{2})"))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
