#pragma once
// The text a failed surface scan shows: the error's own description in the interface language where it has one,
// else what it says of itself.

#include <exception>
#include <string>

namespace drevon::app {

std::string surfaceScanFailureText(const std::exception_ptr& failure);

}  // namespace drevon::app
