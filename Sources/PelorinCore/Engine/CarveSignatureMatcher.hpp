#pragma once
// Recognises the start of a catalogued file format at one byte of the carving window. Every format
// is told apart by its first byte and a few fixed bytes after it, so the test at a byte is one
// dispatch on that byte followed by at most a handful of comparisons, tried in a fixed order.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "PelorinCore/Models/FileSignatureSpec.hpp"
#include "PelorinCore/Models/RescueFileCategory.hpp"

namespace pelorin::CarveSignatureMatcher {

// The catalogue rows a scan looks for, in catalogue order. A ZIP may turn out to be an office
// document, so its row is kept whenever archives or documents are wanted.
class ActiveSignatures {
public:
    ActiveSignatures(const std::vector<FileSignatureSpec>& catalogue, const std::set<RescueFileCategory>& enabled);
    // Nothing when the row is not looked for in this scan.
    const FileSignatureSpec* find(std::string_view id) const;

private:
    std::vector<const FileSignatureSpec*> rows_;
};

struct Hit {
    const FileSignatureSpec* spec;
    // How many bytes before the examined byte the file begins (4 for formats found by their "ftyp" box).
    std::int64_t lead;
};

// Whether a file of an active format begins at bytes[at]; `limit` is the number of bytes that
// were read into `bytes`, and no test looks at or past it.
std::optional<Hit> match(const std::uint8_t* bytes, std::int64_t at, std::int64_t limit,
                         const ActiveSignatures& active);

// How the signatures begin: their first two bytes and, where it is fixed, the third. A position
// that begins in none of these ways can never match, and every signature is at least three bytes
// long. The start 00 00 stands only for the longer start 00 00 00 0C.
struct LeadingBytes {
    std::uint8_t first;
    std::uint8_t second;
    std::optional<std::uint8_t> third;
};
std::span<const LeadingBytes> leadingBytes();

}  // namespace pelorin::CarveSignatureMatcher
