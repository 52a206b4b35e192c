#pragma once
// Text from outside (link texts, paths, drive and volume names) quoted inside a sentence of the studio. Wrapped in
// a first-strong isolate, its direction neither takes over the sentence around it nor is taken from it; the
// embedding, override and isolate controls it carries are shown as U+FFFD, so a name cannot reorder its own
// letters ("photo<RLO>gpj.exe" shown as "photoexe.jpg") or close the isolate early.

#include <string>
#include <string_view>

namespace drevon::app {

std::string isolatedText(std::string_view outside);

}  // namespace drevon::app
