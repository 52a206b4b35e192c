#pragma once
// Reads the members of a record that tolerates missing data: a key that is missing or null leaves the field at the
// default it already holds, while a key present with a value of another type still fails the record.

#include <optional>
#include <string>
#include <utility>

#include "HostPlatform/JsonCodec.hpp"

namespace vyra {

class TolerantJsonReader {
public:
    explicit TolerantJsonReader(const host::Json& in) : reader_(in) {}

    template <class T>
    TolerantJsonReader& operator()(const std::string& key, T& target) {
        if constexpr (host::jsondetail::IsOptional<T>::value) {
            reader_(key, target);
        } else {
            std::optional<T> value;
            reader_(key, value);
            if (value) target = std::move(*value);
        }
        return *this;
    }

private:
    host::JsonObjectReader reader_;
};

}  // namespace vyra
