#pragma once
// The glass look for the platform's own controls that views cannot paint themselves: scroll bars, the lists
// that pop-up pickers open and drop-down menus. Pop-ups are windows of their own above the glass, so they take
// an opaque dark fill instead of a translucent one.

#include <QString>

class QAbstractScrollArea;
class QComboBox;
class QMenu;

namespace vyra {

// Thin translucent handles without arrows on a clear track.
QString vyraGlassScrollBarStyleSheet();
// Both scroll bars of the area.
void vyraStyleGlassScrollBars(QAbstractScrollArea* area);

// The menu's entries, separators and hover on a dark opaque fill.
void vyraStyleGlassMenu(QMenu* menu);
// The list the pop-up opens, with its scroll bar.
void vyraStyleGlassPopUpList(QComboBox* popUp);

}  // namespace vyra
