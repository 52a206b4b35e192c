#pragma once
// The order people expect in lists of names: case-insensitive, accent-aware and digit-aware, so
// "disk2" < "Disk3" < "disk10". Texts that differ only in letter case are equivalent.

#include <compare>
#include <string_view>

namespace host {

std::weak_ordering localizedStandardCompare(std::string_view a, std::string_view b);

}  // namespace host
