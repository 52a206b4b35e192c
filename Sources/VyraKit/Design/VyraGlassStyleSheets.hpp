#pragma once
// The glass look for the platform's own controls that views cannot paint themselves: pop-up pickers and the lists
// they open, drop-down menus and alerts (scroll bars are the application style's, VyraGlassStyle), the same in
// the desktop's light palette as in its dark one. Pop-ups and alerts are windows of their own above the glass,
// so they take an opaque dark fill instead of a translucent one.

class QComboBox;
class QFileDialog;
class QMenu;
class QMessageBox;
class QScrollArea;

namespace vyra {

// The menu's entries, separators and hover on a dark opaque fill.
void vyraStyleGlassMenu(QMenu* menu);
// The list the pop-up opens.
void vyraStyleGlassPopUpList(QComboBox* popUp);
// The closed pop-up as a glass field, like the text fields beside it, and the list it opens.
void vyraStyleGlassPopUp(QComboBox* popUp);
// A modal alert: its text in the glass colours, the first line bold as its headline, and glass buttons, the
// default one raised.
void vyraStyleGlassAlert(QMessageBox* alert);
// Room a title bar keeps beside its title for the window manager's buttons and margins.
inline constexpr int vyraTitleBarButtonsWidth = 150;
// Makes the alert at least as wide as its title in a bold title-bar font and the title bar's buttons, so a window
// manager does not cut the title short. Call it once its title is set.
void vyraKeepAlertTitleWhole(QMessageBox* alert);
// Qt's own file dialog on the alerts' opaque fill: its labels, fields, pickers, folder view and its headers, and
// buttons in the glass colours, whatever the desktop's palette; the questions it asks (replace a file?) are glass
// alerts.
void vyraStyleGlassFileDialog(QFileDialog* dialog);
// The area, its viewport and its content see-through over the glass; its scroll bars keep the style's look.
void vyraMakeScrollAreaClear(QScrollArea* area);

}  // namespace vyra
