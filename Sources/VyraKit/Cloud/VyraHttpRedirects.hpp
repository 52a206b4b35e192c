#pragma once
// Which redirects the kit's HTTP session follows, and where to. Every address a request reaches is held to the
// rule of the first: https, or plain http to this machine only.

#include <optional>
#include <string>
#include <string_view>

namespace vyra {

// 307 and 308 keep the method and the body, so any request follows them. 301, 302 and 303 would turn a POST
// into a bodiless GET, so only a GET follows them; a POST gets them back as its reply.
bool followsRedirect(std::string_view method, long status);

// Why a request sent to `from` may not go on to `to`; absent when it may. An https request stays on https, and
// plain http never leaves this machine.
std::optional<std::string> redirectRefusal(std::string_view from, std::string_view to);

// Whether both addresses name the same scheme, host and port: a credential stays with the origin it was given for.
bool sameOrigin(std::string_view first, std::string_view second);

}  // namespace vyra
