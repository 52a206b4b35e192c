#pragma once
// Finding one's way in an ISO media index (a `moov` box) without copying it: boxes are views of the
// bytes where they lie, so neither a million tiny boxes nor boxes nested thousands deep cost
// memory, and only the few fixed paths that lead to a track's tables are ever looked down.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "PelorinCore/Engine/MP4BoxHeader.hpp"

namespace pelorin::mediarepair {

// A box where it lies: its type and its content after the header.
struct BoxView {
    std::string_view type;
    std::span<const std::uint8_t> content;
};

// Calls `visit` with each box laid end to end in `bytes`; false when they do not fill it exactly
// (a size below the header, a box past the end, a box that claims to run to the end).
template <class Visit>
bool forEachBox(std::span<const std::uint8_t> bytes, Visit&& visit) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto header = readBoxHeader(bytes, at);
        if (!header || header->size < header->length || header->size > bytes.size() - at) return false;
        const auto size = static_cast<std::size_t>(header->size);
        const std::string_view type(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
        visit(BoxView{type, bytes.subspan(at + header->length, size - header->length)});
        at += size;
    }
    return true;
}

// The first child of `type`; nothing when there is none or the children do not fill the content.
std::optional<BoxView> child(std::span<const std::uint8_t> content, std::string_view type);

// The first box down a path of types, each below the one before.
std::optional<BoxView> below(std::span<const std::uint8_t> content, std::initializer_list<std::string_view> path);

}  // namespace pelorin::mediarepair
