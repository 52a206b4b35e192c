/*
 * Keeps the registry tree in one flat vector, where an entry's ID is its index and links are
 * stored as IDs. Entries are only ever appended, so an ID stays valid and a parent's ID is lower
 * than those of its children. The matching functions scan the vector from the front, which gives
 * creation order. The JSON decoder adds an entry before its children, so for a decoded tree that
 * order is also depth first.
 */
#include "HostPlatform/Registry/IORegistry.hpp"

#include "HostPlatform/JsonCodec.hpp"

namespace host {

IORegistry::EntryID IORegistry::addEntry(IORegistryEntry entry, std::optional<EntryID> parent) {
    const EntryID id = nodes_.size();
    // The parent is looked up before the new entry exists, so an unknown parent, or the entry's
    // own future ID, throws std::out_of_range and nothing is added.
    if (parent) nodes_.at(*parent).children.push_back(id);
    nodes_.push_back(Node{std::move(entry), parent, {}});
    return id;
}

std::vector<IORegistry::EntryID> IORegistry::descendants(EntryID id) const {
    std::vector<EntryID> out;
    // Children go onto the stack in reverse, so that the first is popped first. With children A
    // and B, and A1 below A, the stack holds B, A; A is popped and A1 pushed, and the result is A,
    // A1, B.
    std::vector<EntryID> pending(nodes_.at(id).children.rbegin(), nodes_.at(id).children.rend());
    while (!pending.empty()) {
        const EntryID next = pending.back();
        pending.pop_back();
        out.push_back(next);
        const auto& kids = nodes_[next].children;
        pending.insert(pending.end(), kids.rbegin(), kids.rend());
    }
    return out;
}

// The pointer leads into the registry's own storage, so it must not be used after the registry is
// gone or across a call that adds entries.
const PropValue* IORegistry::property(EntryID id, std::string_view key) const {
    const auto& props = nodes_.at(id).entry.properties;
    const auto it = props.find(std::string(key));
    return it == props.end() ? nullptr : &it->second;
}

std::vector<IORegistry::EntryID> IORegistry::matchingClass(std::string_view className) const {
    std::vector<EntryID> out;
    for (EntryID id = 0; id < nodes_.size(); ++id) {
        if (nodes_[id].entry.className == className) out.push_back(id);
    }
    return out;
}

std::vector<IORegistry::EntryID> IORegistry::matchingProperty(std::string_view key, const PropValue& value) const {
    std::vector<EntryID> out;
    for (EntryID id = 0; id < nodes_.size(); ++id) {
        const auto* found = property(id, key);
        if (found != nullptr && *found == value) out.push_back(id);
    }
    return out;
}

std::optional<IORegistry::EntryID> IORegistry::matchingBSDName(std::string_view bsdName) const {
    for (EntryID id = 0; id < nodes_.size(); ++id) {
        const auto* name = property(id, "BSD Name");
        // A value without text is passed over; if several entries carry the name, the one created
        // first wins.
        if (name != nullptr && name->text() != nullptr && *name->text() == bsdName) return id;
    }
    return std::nullopt;
}

namespace {

void decodeEntry(const Json& in, IORegistry& registry, std::optional<IORegistry::EntryID> parent) {
    IORegistryEntry entry;
    std::optional<PropDictionary> properties;
    std::optional<std::string> device;
    JsonObjectReader{in}("class", entry.className)("name", entry.name)("properties", properties)("device", device);
    if (properties) entry.properties = std::move(*properties);
    if (device) entry.backingDevice = std::move(*device);
    // Built now because the entry is moved away on the next line, while the error messages below
    // still need its class and name.
    const std::string label = entry.className + " \"" + entry.name + "\"";
    const auto id = registry.addEntry(std::move(entry), parent);
    const auto kids = in.find("children");
    if (kids == in.end() || kids->is_null()) return;
    if (!kids->is_array()) throw JsonDecodeError(label + ": children: expected an array");
    for (const auto& child : *kids) {
        try {
            decodeEntry(child, registry, id);
        } catch (const JsonDecodeError& e) {
            // Each level puts its own label in front, so the message reads as a path from the
            // root, such as: A "x" > B "y": children: expected an array.
            throw JsonDecodeError(label + " > " + e.what());
        }
    }
}

}  // namespace

IORegistry decodeIORegistryJson(std::string_view text) {
    IORegistry registry;
    decodeEntry(parseJson(text), registry, std::nullopt);
    return registry;
}

}  // namespace host
