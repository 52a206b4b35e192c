#pragma once
// The glass look for the platform's own controls that views cannot paint themselves: the lists that pop-up
// pickers open and drop-down menus (scroll bars are the application style's, VyraGlassStyle). Pop-ups are
// windows of their own above the glass, so they take an opaque dark fill instead of a translucent one.

class QComboBox;
class QMenu;
class QScrollArea;

namespace vyra {

// The menu's entries, separators and hover on a dark opaque fill.
void vyraStyleGlassMenu(QMenu* menu);
// The list the pop-up opens.
void vyraStyleGlassPopUpList(QComboBox* popUp);
// The area, its viewport and its content see-through over the glass; its scroll bars keep the style's look.
void vyraMakeScrollAreaClear(QScrollArea* area);

}  // namespace vyra
