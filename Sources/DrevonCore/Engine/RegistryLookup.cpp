/*
 * Searches the descendants of a registry service and returns the BSD name of the first whole disk,
 * or nothing.
 */
#include "DrevonCore/Engine/RegistryLookup.hpp"

#include <string_view>

namespace drevon {

namespace {

// "^disk[0-9]+$": the whole-disk form of a BSD name.
bool isWholeDiskName(std::string_view name) {
    constexpr std::string_view prefix = "disk";
    // Bare "disk" must be refused here, as the digit search below would find nothing wrong with
    // it.
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
    return name.find_first_not_of("0123456789", prefix.size()) == std::string_view::npos;
}

}  // namespace

std::optional<std::string> findWholeDiskBSDName(const host::IORegistry& registry, host::IORegistry::EntryID service) {
    for (const auto entry : registry.descendants(service)) {
        const auto* whole = registry.property(entry, "Whole");
        // A missing flag or one of another type counts as not whole, and the search goes on.
        if (whole == nullptr || whole->boolean() == nullptr || !*whole->boolean()) continue;
        const auto* name = registry.property(entry, "BSD Name");
        if (name != nullptr && name->text() != nullptr && isWholeDiskName(*name->text())) return *name->text();
    }
    return std::nullopt;
}

}  // namespace drevon
