#pragma once
// Light header for record headers: declares the JSON value type and the hooks a record offers,
// without pulling the JSON library into every translation unit.
//
// A record type R declares, in its own namespace:
//     void toJson(host::Json& out, const R& value);
//     void fromJson(const host::Json& in, R& value);   // throws host::JsonDecodeError
// and implements them in its .cpp with host::JsonObjectWriter / host::JsonObjectReader:
//     host::JsonObjectWriter{out}("name", value.name)("size", value.size);
//     host::JsonObjectReader{in}("name", value.name)("size", value.size);
// (braces, not parentheses: "JsonObjectReader(in)" alone would declare a variable).
//
// An enumeration E declares:
//     std::string_view rawValue(E);   (or an integer type)
//     std::optional<E> fromRawValue(host::Tag<E>, std::string_view raw);

#include <nlohmann/json_fwd.hpp>

namespace host {

using Json = nlohmann::json;

template <class T>
struct Tag {};

}  // namespace host
