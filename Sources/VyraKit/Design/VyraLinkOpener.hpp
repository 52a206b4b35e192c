#pragma once
// Hands a link to the desktop's opener (xdg-open) and says whether it was taken. Qt's own opening counts a
// started opener as an opened link, also one that then finds no application for the link's scheme.

#include <chrono>
#include <functional>
#include <string>

namespace vyra::VyraLinkOpener {

// `answer` runs once, later, on the calling thread's event loop: true when the opener ended with success or still
// runs after `patience` (an opener that waits for the application it started); false when there is no opener on
// the PATH, it could not start or it ended with a failure.
void open(const std::string& link, std::function<void(bool opened)> answer,
          std::chrono::milliseconds patience = std::chrono::seconds(3));

}  // namespace vyra::VyraLinkOpener
