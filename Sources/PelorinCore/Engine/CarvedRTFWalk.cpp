#include <cctype>

#include "PelorinCore/Engine/CarvedByteCursor.hpp"
#include "PelorinCore/Engine/CarvedLayoutWalks.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

constexpr std::int64_t opening = 6;  // "{\rtf1"
constexpr int deepestGroup = 4096;

bool isText(std::uint8_t c) { return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n' || c == '\t'; }

}  // namespace

// Seven-bit text whose groups nest from the opening brace to the one that closes it; a "\binN"
// control word is followed by N bytes of any value. A byte that is not text, where text belongs,
// is where the document was cut.
std::optional<StructureEnd> walkRTF(const Walk& walk) {
    CarvedByteCursor cursor(walk.reads, walk.start, walk.limit);
    const auto after = cursor.at(opening);
    if (!after || (*after != '\\' && *after != ' ' && *after != '{' && *after != '\r' && *after != '\n')) {
        return std::nullopt;
    }
    if (walk.headerOnly) return StructureEnd{walk.limit, opening, false};
    int depth = 1;
    std::int64_t at = opening;
    for (;;) {
        const auto c = cursor.at(at);
        if (!c || !isText(*c)) return StructureEnd{at, opening, false};
        if (*c == '{' && ++depth > deepestGroup) return StructureEnd{at, opening, false};
        if (*c == '}' && --depth == 0) return StructureEnd{at + 1, at + 1, true};
        ++at;
        if (*c != '\\') continue;
        std::int64_t word = at;
        while (cursor.at(word) && std::isalpha(*cursor.at(word)) != 0) ++word;
        const bool binary =
            word - at == 3 && cursor.at(at) == 'b' && cursor.at(at + 1) == 'i' && cursor.at(at + 2) == 'n';
        std::int64_t count = 0;
        std::int64_t digits = word;
        while (cursor.at(digits) && std::isdigit(*cursor.at(digits)) != 0 && digits - word < 10) {
            count = count * 10 + (*cursor.at(digits) - '0');
            ++digits;
        }
        if (!binary) {
            if (word == at) ++at;  // a control symbol: "\{", "\\", "\'"
            continue;
        }
        at = digits + (cursor.at(digits) == ' ' ? 1 : 0) + count;
    }
}

}  // namespace pelorin::CarvedStreamWalks
