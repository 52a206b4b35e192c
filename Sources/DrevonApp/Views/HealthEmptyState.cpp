/*
 * Shows a centred symbol, a message and a scan button inside a glass card. The widgets are created
 * once with empty texts, and refresh() fills in the words at the end of construction and again on
 * each language change. The button only asks the view model to refresh its drives; this widget
 * does not hide itself or follow the result.
 */
#include "DrevonApp/Views/HealthEmptyState.hpp"

#include <QLabel>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/HealthOverviewStyle.hpp"
#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon::app {

// The view model is held by reference and must outlive this widget.
HealthEmptyState::HealthEmptyState(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : QWidget(parent),
      viewModel_(viewModel),
      title_(vyra::vyraTextLabel(QString(), headlineFont(), vyra::VyraColor::white(1))),
      scan_(new vyra::VyraButton(QString(), vyra::VyraPrimaryButtonStyle{})) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new SmartSymbolView("externaldrive.badge.timemachine", 38, studioColor(SmartVisualStyle::accent())),
                      0, Qt::AlignHCenter);
    title_->setAlignment(Qt::AlignHCenter);
    // Wrapping lets a longer translation take a second line instead of widening the card.
    title_->setWordWrap(true);
    column->addWidget(title_);
    column->addWidget(scan_, 0, Qt::AlignHCenter);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new SmartGlassCard(32, content));

    // The refresh publishes its own progress; the skeleton takes this screen's place while it runs.
    connect(scan_, &QAbstractButton::clicked, this, [this] { viewModel_.refreshAllDrives(); });
    // With `this` as the context, the connection ends when the widget is destroyed.
    connect(&viewModel_, &RedidIvuzuvViewModel::languageChanged, this, [this] { refresh(); });
    // Without this first call the title and the button would stay blank until the language
    // changed.
    refresh();
}

void HealthEmptyState::refresh() {
    const auto language = viewModel_.language();
    title_->setText(qtText(vyra::vyraText("No Physical Disks Discovered", "Fiziksel Disk Bulunamadı", std::nullopt, language)));
    scan_->setText(qtText(vyra::vyraText("Scan Drives", "Diskleri Tara", std::nullopt, language)));
}

}  // namespace drevon::app
