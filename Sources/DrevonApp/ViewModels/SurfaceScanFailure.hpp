#pragma once
// The text a failed surface scan shows: the error's own description in both languages where it has one, so the
// studio says it in its own language; else what it says of itself.

#include <exception>

#include "VyraKit/Localization/BilingualCaseError.hpp"

namespace drevon::app {

vyra::BilingualText surfaceScanFailureText(const std::exception_ptr& failure);

}  // namespace drevon::app
