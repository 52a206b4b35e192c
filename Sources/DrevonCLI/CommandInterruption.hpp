#pragma once
// Interrupting the tool (SIGINT, SIGTERM). A command is simply ended with status 128 + the signal,
// unless it is inside a cancellable run: then its cancel callbacks start answering true and its tool
// runs are stopped, the run winds down as a cancelled run does (removing its temporary files and
// remounting what it unmounted), and only then does the process exit with 128 + the signal. A second
// signal ends the process at once.

#include <type_traits>

#include "VyraKit/System/VyraProcessCancellation.hpp"

namespace drevon::cli {

namespace CommandInterruption {

// Takes the two signals over for the whole process. Call before any other thread starts.
void install();

// Whether an interruption asked the running command to stop.
bool isInterrupted();

// Stops a tool run of the command when the tool is interrupted.
vyra::VyraProcessCancellation& cancellation();

void beginCancellableRun();
// Ends the process with 128 + the signal when the run was interrupted and it is the outermost run: a run inside
// another (an export written at the end of an interrupted scan) returns to the one around it.
void endCancellableRun();

// Runs `body` as a cancellable run: everything it holds is released before the process exits.
template <class Body>
auto whileCancellable(Body&& body) -> decltype(body()) {
    beginCancellableRun();
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            endCancellableRun();
        } else {
            auto result = body();
            endCancellableRun();
            return result;
        }
    } catch (...) {
        endCancellableRun();
        throw;
    }
}

}  // namespace CommandInterruption

}  // namespace drevon::cli
