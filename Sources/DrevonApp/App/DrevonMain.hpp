#pragma once
// The studio process: one instance per user, the application delegate kept for the life of the process, links
// from the command line and from later starts, and the way out. Quitting from the menu asks the delegate first;
// SIGTERM and SIGINT end the program without asking. Either way every piece of work is cancelled and the workers
// get a bounded time to remove their temporary files and remount what they unmounted before the process ends,
// with status 0 after a quit and 128 + the signal after a signal.

#include <chrono>

namespace drevon::app::DrevonMain {

// How long the workers get to wind down when the program ends.
inline constexpr std::chrono::seconds workersWindDownBound{10};

// Runs the studio; returns the exit status.
int main(int argc, char** argv);

}  // namespace drevon::app::DrevonMain
