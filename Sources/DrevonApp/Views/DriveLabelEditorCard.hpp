#pragma once
// The collapsible editor of the selected drive's label, physical location and note. The fields edit the view
// model's drafts and keep their focus and cursor whatever the view model publishes meanwhile; nothing is stored
// until Save.

#include <QWidget>

class QAbstractButton;
class QLineEdit;

namespace drevon::app {

class DisclosureHeader;
class RedidIvuzuvViewModel;

class DriveLabelEditorCard : public QWidget {
public:
    explicit DriveLabelEditorCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    QLineEdit* labelField() const { return label_; }
    DisclosureHeader* header() const { return header_; }

private:
    void refresh();
    void refreshDrafts();

    RedidIvuzuvViewModel& viewModel_;
    DisclosureHeader* header_;
    QWidget* fields_;
    QLineEdit* label_;
    QLineEdit* location_;
    QLineEdit* notes_;
    QAbstractButton* save_;
    QAbstractButton* clear_;
};

}  // namespace drevon::app
