#pragma once
// A window's entry in the desktop's taskbar and window switcher, the counterpart here of a Dock icon: hidden, the
// window asks to be skipped by both (_NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER on X11). Only meaningful while
// another way back to the application exists, such as a tray icon. Does nothing off X11. Main thread only.

class QWidget;

namespace vyra {

// A hidden window, or one on a desktop without a window manager, takes the state on its window directly (Qt keeps
// it when it maps the window); a shown one asks the window manager, as the desktop's rules require.
void vyraSetTaskbarEntryHidden(QWidget& window, bool hidden);

}  // namespace vyra
