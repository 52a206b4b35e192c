#pragma once
// The history and reports tab and the settings tab.

#include <QWidget>

namespace drevon::app {

class RedidIvuzuvViewModel;

class HistoryAndReportsView : public QWidget {
public:
    explicit HistoryAndReportsView(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    RedidIvuzuvViewModel& viewModel_;
};

class SmartSettingsView : public QWidget {
public:
    explicit SmartSettingsView(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    RedidIvuzuvViewModel& viewModel_;
};

}  // namespace drevon::app
