#pragma once
// The studio process: one instance per user, the application delegate kept for the life of the process, links
// from the command line and from later starts, and the way out. Quitting from the menu asks the delegate first;
// SIGTERM and SIGINT end the program without asking. Either way every piece of work is cancelled and the workers
// get a bounded time to remove their temporary files and remount what they unmounted before the process ends,
// with status 0 after a quit and 128 + the signal after a signal.

#include <chrono>

#include "DrevonApp/App/QtShellPlatform.hpp"

namespace drevon::app::DrevonMain {

// How long the workers get to wind down when the program ends.
inline constexpr std::chrono::seconds workersWindDownBound{10};

// Where the studio window and the status item come from.
struct ShellFactories {
    QtShellPlatform::WindowFactory window;
    QtShellPlatform::MenuBarFactory menuBar;
};

// Runs the studio; returns the exit status.
int main(int argc, char** argv, const ShellFactories& factories);

}  // namespace drevon::app::DrevonMain
