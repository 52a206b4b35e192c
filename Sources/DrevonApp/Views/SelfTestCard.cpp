/*
 * Turns button clicks into requests to the view model and draws the card from the view model's
 * bench state. The click handlers change no widget themselves: what the user sees changes in
 * refresh, which is handed to followIntegrityBench as its callback. The constructor also calls
 * refresh once at its end, because texts, visibility and enabled states are set nowhere else.
 */
#include "DrevonApp/Views/SelfTestCard.hpp"

#include <QHBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/IntegrityCardBinding.hpp"
#include "DrevonApp/Views/IntegrityCardPresentation.hpp"
#include "DrevonApp/Views/IntegrityStatusSlot.hpp"
#include "DrevonApp/Views/SelfTestCardPresentation.hpp"
#include "DrevonApp/Views/SelfTestReportPanel.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "VyraKit/Design/VyraButton.hpp"

namespace drevon::app {

namespace {

// The button starts without text; refresh gives it its label in the current language.
vyra::VyraButton* button(vyra::VyraButtonStyle style, std::string symbol) {
    auto* made = new vyra::VyraButton({}, style);
    made->setSymbol(std::move(symbol));
    return made;
}

}  // namespace

SelfTestCard::SelfTestCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : IntegrityTestCard(parent),
      viewModel_(viewModel),
      short_(button(vyra::VyraPrimaryButtonStyle{}, "bolt.shield.fill")),
      extended_(button(vyra::VyraGlassButtonStyle{false}, "stethoscope")),
      stop_(button(vyra::VyraGlassButtonStyle{false}, "stop.fill")),
      status_(new IntegrityStatusSlot),
      report_(new SelfTestReportPanel) {
    auto* controls = new QWidget;
    auto* buttons = new QHBoxLayout(controls);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    // The buttons were made without a parent; the layout of `controls` gives them one, and with it
    // an owner.
    buttons->addWidget(short_);
    buttons->addWidget(extended_);
    buttons->addWidget(stop_);
    setHeaderControl(controls);
    addRow(status_);
    addRow(report_);

    connect(short_, &QAbstractButton::clicked, this, [this] { viewModel_.runSelfTest(SmartSelfTestKind::short_); });
    connect(extended_, &QAbstractButton::clicked, this, [this] { viewModel_.runSelfTest(SmartSelfTestKind::extended); });
    connect(stop_, &QAbstractButton::clicked, this, [this] { viewModel_.requestBenchStop(BenchTest::selfTest); });
    // Comes after all widgets exist, since refresh touches each of them.
    followIntegrityBench(viewModel_, this, [this] { refresh(); });
    refresh();
}

void SelfTestCard::refresh() {
    const auto language = viewModel_.language();
    const auto text = qtTexts(language);
    const auto& bench = viewModel_.integrityBench();
    const bool running = bench.isRunningSelfTest;
    // Without a selected drive the start buttons stay in view but cannot be pressed.
    const bool hasDrive = viewModel_.selectedDrive() != nullptr;

    setTitle(text("One-Click S.M.A.R.T. & Hardware Self-Test Suite", "Tek Tık S.M.A.R.T. ve Donanım Self-Test Paketi"));
    setDescription(QString::fromStdString(SelfTestCardPresentation::description(language)));
    short_->setText(text("Short Self-Test (Fast)", "Kısa Self-Test (Hızlı)"));
    extended_->setText(text("Extended Deep Test (Slow)", "Uzun Derin Test (Yavaş)"));
    stop_->setText(text("Stop", "Durdur"));
    // Start and stop exclude each other: a run hides both start buttons and shows only the stop
    // button, so no second run can be started from here.
    short_->setVisible(!running);
    extended_->setVisible(!running);
    short_->setEnabled(hasDrive);
    extended_->setEnabled(hasDrive);
    stop_->setVisible(running);

    status_->setVisible(running);
    if (running) {
        status_->showOperation(text("S.M.A.R.T. Self-Test Running…", "S.M.A.R.T. Self-Test Çalışıyor…"),
                      QString::fromStdString(bench.selfTestStageText));
    }
    report_->setVisible(!bench.selfTestReports.empty());
    // The emptiness check guards front(), which is undefined on an empty list. The report's
    // visibility does not depend on `running`, so an earlier report still in the list stays below
    // the status during a new run.
    if (!bench.selfTestReports.empty()) report_->update(bench.selfTestReports.front(), language);
}

}  // namespace drevon::app
