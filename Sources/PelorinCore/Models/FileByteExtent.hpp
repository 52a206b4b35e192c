#pragma once
// One contiguous run of a file's content on a raw source.

#include <cstdint>
#include <functional>

#include "HostPlatform/JsonFwd.hpp"

namespace pelorin {

struct FileByteExtent {
    std::uint64_t offset = 0;
    std::int64_t length = 0;
    // A hole: `length` bytes that read as zeros; `offset` is not read.
    bool isSparse = false;

    FileByteExtent() = default;
    // A negative length is stored as 0; a decoded extent keeps what it read.
    FileByteExtent(std::uint64_t offset, std::int64_t length, bool isSparse);

    bool operator==(const FileByteExtent&) const = default;
};

void toJson(host::Json& out, const FileByteExtent& value);
void fromJson(const host::Json& in, FileByteExtent& value);

}  // namespace pelorin

template <>
struct std::hash<pelorin::FileByteExtent> {
    std::size_t operator()(const pelorin::FileByteExtent& value) const;
};
