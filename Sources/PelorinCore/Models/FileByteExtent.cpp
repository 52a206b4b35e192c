/*
 * Builds, converts and hashes one extent; the JSON members and the hash cover the same three
 * fields that equality compares.
 */
#include "PelorinCore/Models/FileByteExtent.hpp"

#include <algorithm>

#include "HostPlatform/JsonCodec.hpp"
#include "PelorinCore/Models/RescueHashing.hpp"

namespace pelorin {

// A length of -5 becomes 0 and 4096 stays 4096. The template argument is spelled out because the
// int literal 0 would not match the 64-bit length.
FileByteExtent::FileByteExtent(std::uint64_t offset, std::int64_t length, bool isSparse)
    : offset(offset), length(std::max<std::int64_t>(length, 0)), isSparse(isSparse) {}

namespace {

template <class Coder, class Record>
void extentMembers(Coder&& coder, Record& v) {
    coder("offset", v.offset)("length", v.length)("isSparse", v.isSparse);
}

}  // namespace

void toJson(host::Json& out, const FileByteExtent& v) { extentMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, FileByteExtent& v) { extentMembers(host::JsonObjectReader{in}, v); }

}  // namespace pelorin

std::size_t std::hash<pelorin::FileByteExtent>::operator()(const pelorin::FileByteExtent& v) const {
    return pelorin::hashing::hashAll(v.offset, v.length, v.isSparse);
}
