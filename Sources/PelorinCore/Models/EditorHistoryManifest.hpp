#pragma once
// What a code editor's local history says about one edited file ("entries.json" in the file's
// history folder): the file's URL and its stored copies. Keys this system does not read are
// ignored; an entry without an id or a key of the wrong type makes the whole manifest unreadable.

#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"

namespace pelorin {

struct EditorHistoryManifest {
    struct Entry {
        std::string id;                   // the copy's file name inside the history folder
        std::optional<double> timestamp;  // milliseconds since 1970

        bool operator==(const Entry&) const = default;
    };

    std::optional<std::string> resource;  // a "file" URL
    std::optional<std::vector<Entry>> entries;

    bool operator==(const EditorHistoryManifest&) const = default;
};

void toJson(host::Json& out, const EditorHistoryManifest::Entry& value);
void fromJson(const host::Json& in, EditorHistoryManifest::Entry& value);
void toJson(host::Json& out, const EditorHistoryManifest& value);
void fromJson(const host::Json& in, EditorHistoryManifest& value);

}  // namespace pelorin
