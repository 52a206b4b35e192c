/*
 * Writes unread values as JSON nulls and, on the way back, swaps listed nulls for in-memory
 * values, copying the input only when a swap is due.
 */
#include "DrevonCore/Models/UnreadJsonValues.hpp"

#include <algorithm>

#include "HostPlatform/JsonCodec.hpp"

namespace drevon::unreadjson {

void markUnread(host::Json& out, const std::vector<std::string>& keys) {
    for (const auto& key : keys) out[key] = nullptr;
}

// The result refers to either `in` or `storage`, so both must outlive its use.
const host::Json& withStandIns(const host::Json& in, const std::vector<StandIn>& standIns, host::Json& storage) {
    const auto isNull = [&](const StandIn& standIn) {
        const auto found = in.find(standIn.first);
        return found != in.end() && found->is_null();
    };
    if (!in.is_object() || std::none_of(standIns.begin(), standIns.end(), isNull)) return in;
    storage = in;
    for (const auto& standIn : standIns) {
        if (isNull(standIn)) storage[standIn.first] = standIn.second;
    }
    return storage;
}

}  // namespace drevon::unreadjson
