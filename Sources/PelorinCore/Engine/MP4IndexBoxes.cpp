/*
 * Looks boxes up by type one level at a time and returns views into the caller's bytes, which must
 * outlive them.
 */
#include "PelorinCore/Engine/MP4IndexBoxes.hpp"

namespace pelorin::mediarepair {

std::optional<BoxView> child(std::span<const std::uint8_t> content, std::string_view type) {
    std::optional<BoxView> found;
    // The walk goes on past a match, since a malformed sibling further along must void the result.
    const bool whole = forEachBox(content, [&](const BoxView& box) {
        if (!found && box.type == type) found = box;
    });
    return whole ? found : std::nullopt;
}

std::optional<BoxView> below(std::span<const std::uint8_t> content, std::initializer_list<std::string_view> path) {
    std::optional<BoxView> box;
    for (const auto type : path) {
        box = child(content, type);
        if (!box) return std::nullopt;
        content = box->content;
    }
    return box;
}

}  // namespace pelorin::mediarepair
