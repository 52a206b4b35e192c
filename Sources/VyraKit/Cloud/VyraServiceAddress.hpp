#pragma once
// Where the kit's web services are reached, and which addresses they may be reached at.

#include <optional>
#include <string>
#include <string_view>

namespace vyra {

// "localhost", "::1" or a dotted IPv4 address in 127.0.0.0/8.
bool isLoopbackHost(std::string_view host);

// A URL as the platform's URL type reads one: a scheme, then no blanks or control characters anywhere.
bool parsesAsURL(std::string_view text);

// http or https with a host, no blanks or control characters, and plain http only to this machine.
bool isServiceAddress(std::string_view url);

// Plain http to a host other than this machine: what isServiceAddress refuses for being readable on the way.
bool isPlainHttpToAnotherMachine(std::string_view url);

// The text without any "/" at its start and end.
std::string trimmingSlashes(std::string_view text);

// The first of the override, the environment variable and the standard user default under `defaultsKey` that is
// not blank, trimmed of white space and line breaks; absent when all three are blank or missing.
std::optional<std::string> configuredServiceAddress(const std::optional<std::string>& override,
                                                    const char* environmentVariable, std::string_view defaultsKey);

}  // namespace vyra
