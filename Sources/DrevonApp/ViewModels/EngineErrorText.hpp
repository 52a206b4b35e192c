#pragma once
// The text a toast shows for an error an engine threw: its own description in the interface language in effect
// where it has one, else its own text.

#include <exception>
#include <string>

namespace drevon::app {

std::string engineErrorText(const std::exception& error);

}  // namespace drevon::app
