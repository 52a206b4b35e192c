#pragma once
// What the test commands share: the name a target is shown by, and running a test engine so that an
// interruption winds it down (its temporary files removed, what it unmounted remounted) and an engine
// error ends the command with the command's error prefix.

#include <functional>
#include <string>
#include <string_view>

#include "DrevonCLI/CommandInterruption.hpp"
#include "DrevonCLI/CommandOutput.hpp"

namespace drevon::cli {

// The last component of the target taken as a file path ("/Volumes/Data/" shows as "Data").
std::string targetDisplayName(std::string_view target);

// The engines' cancel callback: true once the tool was interrupted.
std::function<bool()> cancelOnInterruption();

template <class Body>
auto runTestEngine(std::string_view errorPrefix, Body&& body) -> decltype(body()) {
    try {
        return CommandInterruption::whileCancellable(std::forward<Body>(body));
    } catch (const std::exception& error) {
        exitWithError(errorPrefix, error.what());
    }
}

}  // namespace drevon::cli
