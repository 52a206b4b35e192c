#include "PelorinCore/Engine/CarvedDocumentKinds.hpp"

#include <string>

#include "PelorinCore/Engine/ByteSequenceSearch.hpp"

namespace pelorin::CarvedDocumentKinds {
namespace {

// The names are plain ASCII, so looking for them among the raw bytes finds exactly what a search
// of the bytes decoded as UTF-8 (with invalid sequences replaced) would find.
bool contains(std::span<const std::uint8_t> bytes, std::string_view text) {
    const std::span<const std::uint8_t> needle(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return ByteSequenceSearch::find(bytes, needle) != nullptr;
}

// A stream name as a compound file's directory stores it: UTF-16LE, up to the last letter's low byte.
std::string utf16Name(std::string_view name) {
    std::string bytes;
    for (const char c : name) {
        bytes += c;
        bytes += '\0';
    }
    bytes.pop_back();
    return bytes;
}

struct NamedKind {
    std::string_view name;
    DocumentKind kind;
};

constexpr NamedKind compoundStreams[] = {
    {"Workbook", {"xls", "Microsoft Excel 97–2003 (XLS)"}},
    {"PowerPoint", {"ppt", "Microsoft PowerPoint 97–2003 (PPT)"}},
};
constexpr DocumentKind wordDocument{"doc", "Microsoft Word 97–2003 (DOC)"};

constexpr NamedKind zipMembers[] = {
    {"word/", {"docx", "Microsoft Word Document (DOCX)"}},
    {"xl/", {"xlsx", "Microsoft Excel Workbook (XLSX)"}},
    {"ppt/", {"pptx", "Microsoft PowerPoint Presentation (PPTX)"}},
    {"application/epub+zip", {"epub", "EPUB E-Book Archive"}},
    {"Index/Document.iwa", {"pages", "Apple iWork Document (Pages/Numbers/Keynote)"}},
};

}  // namespace

DocumentKind compoundFileKind(std::span<const std::uint8_t> head) {
    for (const auto& [name, kind] : compoundStreams) {
        if (contains(head, utf16Name(name)) || contains(head, name)) return kind;
    }
    return wordDocument;
}

std::optional<DocumentKind> zipDocumentKind(std::span<const std::uint8_t> head) {
    for (const auto& [name, kind] : zipMembers) {
        if (contains(head, name)) return kind;
    }
    return std::nullopt;
}

}  // namespace pelorin::CarvedDocumentKinds
