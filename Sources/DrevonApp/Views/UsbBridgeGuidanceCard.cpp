/*
 * Fills its slot with an explanatory card when the selected drive calls for it, and empties the
 * slot otherwise. Nothing is updated in place: each signal from the view model runs refresh(),
 * which reads the drive, the language and the smartctl state again and builds the whole card anew.
 * The buttons change nothing here themselves; their clicks go to the view model, which switches
 * the tab or copies the command.
 */
#include "DrevonApp/Views/UsbBridgeGuidanceCard.hpp"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/HealthOverviewPresentation.hpp"
#include "DrevonApp/Views/HealthOverviewStyle.hpp"
#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraFlowLayout.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

// The first refresh() is called directly, since a signal comes only with the next change and the
// slot would stay without content until then.
UsbBridgeGuidanceCard::UsbBridgeGuidanceCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : SectionSlot(parent), viewModel_(viewModel) {
    for (const auto signal : {&RedidIvuzuvViewModel::drivesChanged, &RedidIvuzuvViewModel::selectionChanged,
                              &RedidIvuzuvViewModel::languageChanged}) {
        connect(&viewModel_, signal, this, [this] { refresh(); });
    }
    refresh();
}

// Decides first whether there is anything to show, then builds icon, text column and buttons from
// scratch, so no label can keep an earlier language.
void UsbBridgeGuidanceCard::refresh() {
    const auto* drive = viewModel_.selectedDrive();
    // The null test has to come first, because showsUsbBridgeGuidance takes the drive by
    // reference. Leaving here also removes a card put up for the drive selected before.
    if (!drive || !showsUsbBridgeGuidance(*drive)) {
        setContent(nullptr);
        return;
    }
    const auto language = viewModel_.language();
    const auto text = [language](std::string_view en, std::string_view tr) {
        return studioText(en, tr, language);
    };
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The icon takes its size from the line height of the title font, so it follows the font's
    // size, and it is aligned to the top to stay beside the heading when the text wraps over many
    // lines.
    row->addWidget(new SmartSymbolView("info.circle.fill", QFontMetricsF(title3Font(QFont::Normal)).height(),
                                       studioColor(SmartVisualStyle::secondaryAccent())),
                   0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(wrappingLabel(text("Scored Live via Kernel I/O & USB Bridge Telemetry",
                                         "Çekirdek G/Ç ve USB Köprü Telemetrisi ile Canlı Puanlandı"),
                                    studioFont(StudioTextStyle::subheadline, QFont::Bold), vyra::VyraColor::white(1)));
    column->addWidget(wrappingLabel(
        text("This USB enclosure hides raw ATA S.M.A.R.T. registers, so Drevon scores it live from the kernel's I/O "
             "errors/retries, read/write latency, USB link speed/UASP, and hardware capabilities. Run a Read-Only "
             "Surface Scan to also verify physical sectors directly.",
             "Bu harici USB kutusu ham ATA S.M.A.R.T. kayıtlarını gizlediği için Drevon puanı canlı çekirdek "
             "G/Ç hataları/tekrarları, okuma/yazma gecikmesi, USB bağlantı hızı/UASP ve donanım özelliklerinden "
             "hesaplanır. Fiziksel sektörleri doğrudan doğrulamak için Salt-Okunur Yüzey Taraması "
             "çalıştırabilirsiniz."),
        studioFont(StudioTextStyle::caption), vyra::VyraGlassTokens::textSecondary()));
    // The buttons get a widget of their own with a flow layout, which can wrap them onto another
    // line where the card is narrow.
    auto* buttons = new QWidget;
    auto* flow = new vyra::VyraFlowLayout(8, 8, buttons);
    flow->setContentsMargins(0, 2, 0, 0);
    auto* scan = new vyra::VyraButton(qtText(text("Scan Bad Sectors Now", "Hemen Bozuk Sektör Tara")),
                                      vyra::VyraPrimaryButtonStyle{});
    scan->setSymbol("square.grid.3x3.topleft.filled");
    // Opens the surface scan tab; the click itself requests no scan.
    connect(scan, &QAbstractButton::clicked, this, [this] { viewModel_.setActiveTab(DrevonTab::surfaceScan); });
    flow->addWidget(scan);
    // Asked at each rebuild, so the copy button is left out from the first refresh() that finds
    // smartctl installed.
    if (!viewModel_.isSmartctlInstalled()) {
        const auto command = std::string(SmartDiagnosticsEngine::smartctlInstallCommand);
        auto* copy = new vyra::VyraButton(qtText(text("Copy “" + command + "”", "“" + command + "” Kopyala")),
                                          vyra::VyraGlassButtonStyle{.isActive = false});
        copy->setSymbol("doc.on.doc");
        // The handler captures only the card, not the command shown on the button: the view model
        // supplies the text it copies.
        connect(copy, &QAbstractButton::clicked, this, [this] { viewModel_.copySmartctlInstallCommand(); });
        flow->addWidget(copy);
    }
    column->addWidget(buttons);
    row->addLayout(column, 1);
    // Handed over last, when the content is complete; it takes the place of whatever the slot
    // showed before.
    setContent(new SmartGlassCard(14, content));
}

}  // namespace drevon::app
