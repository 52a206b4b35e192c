#pragma once
// Quitting the way the menu's Quit command asks for it: the application is asked first (it may want to ask the
// user while work runs), and the event loop ends only when it agrees. Main thread only.

#include <functional>

namespace vyra::VyraApplicationTermination {

// The application's answer whether it may quit now; an empty one always agrees.
void setShouldTerminate(std::function<bool()> shouldTerminate);

// Ends the event loop when the application agrees; true when it did.
bool requestTermination();

}  // namespace vyra::VyraApplicationTermination
