#pragma once
// The file dialogs of the suite: Qt's own dialog (so it speaks the interface language through Qt's translations
// and takes the glass look), opening in the home folder, wide enough for the folder view's names and dates.

class QFileDialog;

namespace vyra {

// Readies a dialog made by the caller, before its mode, filters and chosen file are set.
void vyraPrepareFileDialog(QFileDialog& dialog);

}  // namespace vyra
