#pragma once
// One table per enumeration maps each case to its raw value and back.

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace host {

template <class E, class Raw, std::size_t N>
struct RawValueTable {
    std::array<std::pair<E, Raw>, N> rows;

    constexpr Raw raw(E value) const {
        for (const auto& [e, r] : rows) {
            if (e == value) return r;
        }
        return rows[0].second;  // unreachable for a complete table
    }

    template <class Key>
    constexpr std::optional<E> find(const Key& raw) const {
        for (const auto& [e, r] : rows) {
            if (r == raw) return e;
        }
        return std::nullopt;
    }

    // All cases in declaration order.
    constexpr std::array<E, N> allCases() const {
        std::array<E, N> out{};
        for (std::size_t i = 0; i < N; ++i) out[i] = rows[i].first;
        return out;
    }
};

template <class E, class Raw, std::size_t N>
constexpr RawValueTable<E, Raw, N> makeRawTable(const std::pair<E, Raw> (&rows)[N]) {
    RawValueTable<E, Raw, N> t{};
    for (std::size_t i = 0; i < N; ++i) t.rows[i] = rows[i];
    return t;
}

}  // namespace host
