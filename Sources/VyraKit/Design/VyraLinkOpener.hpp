#pragma once
// Hands a link or a file to the desktop's opener (xdg-open) and says what became of it. Qt's own opening counts a
// started opener as an opened link, also one that then finds no application for it or gives it to a web browser,
// and runs whatever xdg-open the caller's PATH names, as root too.

#include <chrono>
#include <functional>
#include <string>

namespace vyra {

enum class VyraLinkOutcome {
    opened,             // the opener ended with success, or the application it started held the link (see open)
    noApplication,      // no opener, no application declares the link, or the opener found no way to open it
    browserOnly,        // the link's scheme is not the web's, and only a web browser takes it
    applicationFailed,  // an application was started for the link and ended with a failure
    failed,             // the opener could not start or ended with a failure of its own
};

}  // namespace vyra

namespace vyra::VyraLinkOpener {

// `answer` runs later, on the calling thread's event loop. A link of a scheme other than http, https and file must
// have an application of its own: its handler (`xdg-mime query default x-scheme-handler/<scheme>`) is asked first,
// and the opener is not started when there is none or it runs a web browser. Then the opener's exit status answers
// (3, its "no method available", is no application; 4, its "the action failed", an application that failed). An
// opener that waits for the application it started answers `opened` once a process under it (looked for every
// `patience`) has held the link for 5 s, or `patience` if longer, while the opener runs on: the handler's program, or
// whatever a launcher script or a document-forwarding sandbox wrapper turned into, handed the link. A holder still
// running when the opener ends has opened the link too, whatever the opener's status; one that held it a moment and
// ended before the opener failed has not. Once so seen, the application's later end is its own and no further
// answer. The tools run as the desktop tool environment finds them: as root, only root's own, with an environment
// of their own.
void open(const std::string& link, std::function<void(VyraLinkOutcome)> answer,
          std::chrono::milliseconds patience = std::chrono::seconds(1));

}  // namespace vyra::VyraLinkOpener
