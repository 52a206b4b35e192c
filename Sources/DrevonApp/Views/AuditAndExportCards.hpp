#pragma once
// The first two cards of the history tab: the one-click audit of every drive (its Run button, the box shown while
// it runs and the panel of the last report) and the export of the HTML and JSON reports.

#include "DrevonApp/Views/SmartGlassCard.hpp"

class QVBoxLayout;

namespace vyra {
class VyraButton;
}

namespace drevon::app {

class HistoryTitleBlock;
class RedidIvuzuvViewModel;
class SmartSpinner;

class FullSystemAuditCard : public SmartGlassCard {
public:
    explicit FullSystemAuditCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    vyra::VyraButton* runButton() const { return runButton_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    QWidget* reportPanel() const;
    void placeSpinner();

    RedidIvuzuvViewModel& viewModel_;
    HistoryTitleBlock* heading_;
    vyra::VyraButton* runButton_;
    SmartSpinner* runSpinner_;
    // The status box and the report panel, rebuilt on every change of the audit.
    QVBoxLayout* progressAndReport_;
};

class ExportReportCard : public SmartGlassCard {
public:
    explicit ExportReportCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    vyra::VyraButton* htmlButton() const { return htmlButton_; }
    vyra::VyraButton* jsonButton() const { return jsonButton_; }

private:
    void refresh();

    RedidIvuzuvViewModel& viewModel_;
    HistoryTitleBlock* heading_;
    vyra::VyraButton* htmlButton_;
    vyra::VyraButton* jsonButton_;
};

}  // namespace drevon::app
