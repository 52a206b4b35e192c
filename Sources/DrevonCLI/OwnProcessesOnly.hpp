#pragma once
// What the commands that list processes say when the system showed them only the caller's own.

#include <string>
#include <string_view>

#include "HostPlatform/JsonCodec.hpp"

namespace drevon::cli {

inline constexpr std::string_view kOwnProcessesOnly =
    "Only your own processes were inspected: run as root to see those of every user.";

// The JSON answer of such a command, one shape for root and for everyone else: the list under `listKey`
// and "ownProcessesOnly", true when only the caller's processes could be seen.
template <class List>
host::Json ownProcessesDocument(const char* listKey, const List& list, bool seesEveryUser) {
    host::Json answer = host::Json::object();
    host::encodeValue(answer[listKey], list);
    answer["ownProcessesOnly"] = !seesEveryUser;
    return answer;
}

template <class List>
std::string ownProcessesAnswer(const char* listKey, const List& list, bool seesEveryUser) {
    return host::serializeJson(ownProcessesDocument(listKey, list, seesEveryUser));
}

}  // namespace drevon::cli
