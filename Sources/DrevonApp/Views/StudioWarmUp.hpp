#pragma once
// What the first dashboard draws with, made ready in the idle turns after the window first shows, while its first
// drives are still being read: the studio's fonts with the glyphs of both languages, and the theme icons behind
// its symbols. Without it, the first refresh loads every one of them in a single turn of the main thread.

class QWidget;

namespace drevon::app {

// Once per run, as the caches it fills are the whole program's; a small step per turn of the event loop, ending
// with the window if it goes first.
void startStudioWarmUp(QWidget& window);

}  // namespace drevon::app
