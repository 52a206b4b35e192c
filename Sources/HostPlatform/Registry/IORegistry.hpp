#pragma once
// A snapshot of the I/O registry: entries with a class name, a name and properties, linked to one
// parent and ordered children in the service plane. Matching returns entries in creation order,
// and the recursive walk below an entry is depth first, the order an IOKit iterator gives.
//
// On Linux the tree is synthesized from sysfs (IORegistryLinux.cpp); a simulated machine keeps it
// as JSON (IORegistryFixture.cpp). Each call of a reader takes a fresh snapshot.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/PropValue.hpp"

namespace host {

struct IORegistryEntry {
    std::string className;
    std::string name;
    PropDictionary properties;
    // The device the entry's S.M.A.R.T. user clients talk to: the kernel node on Linux, the disk
    // identifier in a simulated machine; empty for entries without one.
    std::string backingDevice;
};

class IORegistry {
public:
    using EntryID = std::size_t;

    EntryID addEntry(IORegistryEntry entry, std::optional<EntryID> parent = std::nullopt);

    std::size_t size() const { return nodes_.size(); }
    const IORegistryEntry& entry(EntryID id) const { return nodes_.at(id).entry; }
    std::optional<EntryID> parent(EntryID id) const { return nodes_.at(id).parent; }
    const std::vector<EntryID>& children(EntryID id) const { return nodes_.at(id).children; }
    // Every entry below `id`, depth first, children in order; `id` itself is not included.
    std::vector<EntryID> descendants(EntryID id) const;
    const PropValue* property(EntryID id, std::string_view key) const;

    std::vector<EntryID> matchingClass(std::string_view className) const;
    // Entries whose property `key` equals `value` (IOPropertyMatch with one key).
    std::vector<EntryID> matchingProperty(std::string_view key, const PropValue& value) const;
    // The media entry whose "BSD Name" is `bsdName` (IOBSDNameMatching).
    std::optional<EntryID> matchingBSDName(std::string_view bsdName) const;

private:
    struct Node {
        IORegistryEntry entry;
        std::optional<EntryID> parent;
        std::vector<EntryID> children;
    };
    std::vector<Node> nodes_;
};

// JSON form of a simulated machine's ioreg.json: one object per entry with "class", "name",
// optional "properties" (see PropValue), optional "device" (the backing device) and optional
// "children" (a list of entries); the file holds the root entry. Throws JsonDecodeError.
IORegistry decodeIORegistryJson(std::string_view text);

// A recorded machine's ioreg.json; an empty registry when there is none. Throws JsonDecodeError for
// a malformed file and std::system_error for an unreadable one.
IORegistry loadFixtureIORegistry(const std::filesystem::path& machineRoot);

// A fresh snapshot of this process's registry: the simulated machine's when DREVON_HOST_FIXTURE
// names one, else this Linux machine's. Never throws: a recording that cannot be read gives an
// empty registry, as a registry that cannot be asked gives no services.
IORegistry readIORegistry();

}  // namespace host
