#pragma once
// The last two cards of the history tab: the saved surface scans of all drives (hidden while there are none) and
// the stored health snapshots of all drives, each list with a button that clears its store at once.

#include "DrevonApp/Views/SmartGlassCard.hpp"

class QLabel;
class QVBoxLayout;

namespace vyra {
class VyraButton;
class VyraSymbolLabel;
}  // namespace vyra

namespace drevon::app {

class RedidIvuzuvViewModel;

class SavedScansCard : public SmartGlassCard {
public:
    explicit SavedScansCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    vyra::VyraButton* clearButton() const { return clearButton_; }
    int shownRowCount() const;

private:
    void refresh();

    RedidIvuzuvViewModel& viewModel_;
    vyra::VyraSymbolLabel* heading_;
    vyra::VyraButton* clearButton_;
    QVBoxLayout* rows_;
};

class HealthHistoryCard : public SmartGlassCard {
public:
    explicit HealthHistoryCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    vyra::VyraButton* clearButton() const { return clearButton_; }
    int shownRowCount() const;

private:
    void refresh();

    RedidIvuzuvViewModel& viewModel_;
    vyra::VyraSymbolLabel* heading_;
    vyra::VyraButton* clearButton_;
    QLabel* emptyText_;
    QVBoxLayout* rows_;
};

}  // namespace drevon::app
