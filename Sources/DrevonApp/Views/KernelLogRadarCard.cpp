/*
 * Shows the kernel-log and panic searches and what they found, with the view model holding all the
 * state. A click or a new window choice only calls the view model; its storageForensicsChanged and
 * languageChanged signals then lead to refresh(), which reads the state back. The header widgets
 * live as long as the card and are updated in place, while the findings below them are deleted and
 * built again each time. The free functions make the rows, panels and buttons, and the
 * presentation namespace supplies wording, limits and enabled states.
 */
#include "DrevonApp/Views/KernelLogRadarCard.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/ActiveOperationStatusBox.hpp"
#include "DrevonApp/Views/KernelLogRadarPresentation.hpp"
#include "DrevonApp/Views/SmartSpinner.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioColors.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraElidedLabel.hpp"
#include "VyraKit/Design/VyraGlassStyleSheets.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraSymbolButton.hpp"
#include "VyraKit/Design/VyraTintedCapsule.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"

namespace drevon::app {

namespace presentation = KernelLogRadarPresentation;

namespace {

constexpr int sectionSpacing = 10;
constexpr int rowSpacing = 6;
constexpr double spinnerSide = 12;
constexpr int windowPickerWidth = 130;
constexpr double revealSymbolSide = 14;
constexpr double cleanSymbolSide = 14;

QString qText(const std::string& text) { return QString::fromStdString(text); }

QLabel* wrappingLabel(const QFont& font, const vyra::VyraColor& color) {
    auto* label = vyra::vyraTextLabel(QString(), font, color);
    label->setWordWrap(true);
    return label;
}

// Outside text on a capsule of its severity's colour.
vyra::VyraTintedCapsule* severityBadge(const std::string& text, const QFont& font, const vyra::VyraColor& tint,
                                       double horizontalPadding) {
    auto* badge = new vyra::VyraTintedCapsule(
        qText(text),
        vyra::VyraTintedCapsuleLook::textBadge(font, studioColor(tint), studioColor(tint, 0.2), horizontalPadding, 2));
    // Maximum keeps the badge from growing past its size hint, so the spare width of the row goes
    // to the texts beside it.
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return badge;
}

// Outside text on at most `lines` lines, elided after them.
vyra::VyraElidedLabel* outsideText(const std::string& text, const QFont& font, QColor color, int lines,
                                   Qt::TextElideMode elide = Qt::ElideRight) {
    return new vyra::VyraElidedLabel(
        qText(text), {.font = font, .color = color, .elide = elide, .maximumLines = lines, .minimumScale = 1});
}

// Builds one kernel-log row: the severity badge at the top left, the message beside it on up to
// two lines, and the time below the message. The severity colours only the badge; the plate stays
// a faint white.
QWidget* eventRow(const KernelDiskLogEvent& event) {
    const auto tint = SmartVisualStyle::color(event.severity);
    auto* row = new SmartPlate(8);
    row->setColors(QColor::fromRgbF(1, 1, 1, 0.04), Qt::transparent, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        outsideText(event.message, studioMonospacedFont(StudioTextStyle::caption), QColor::fromRgbF(1, 1, 1, 0.9), 2));
    // Without a timestamp the label is left out altogether, so the row has no blank second line.
    if (!event.timestamp.empty()) {
        texts->addWidget(outsideText(event.timestamp, vyra::vyraMonospacedFont(10, QFont::Normal),
                                     vyra::toQColor(vyra::VyraGlassTokens::textSecondary()), 1));
    }
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(severityBadge(presentation::diskBadge(event),
                                    studioMonospacedFont(StudioTextStyle::caption2, QFont::Bold), tint, 6),
                      0, Qt::AlignTop);
    layout->addLayout(texts, 1);
    return row;
}

// Builds one panic report row. Unlike an event row, its plate also carries the severity colour, at
// a tenth of full opacity, and a button at the right end asks the view model to reveal the report.
QWidget* panicRow(const StoragePanicEvent& event, RedidIvuzuvViewModel& viewModel) {
    const auto tint = SmartVisualStyle::color(event.severity);
    const auto language = viewModel.language();
    auto* row = new SmartPlate(8);
    row->setColors(studioColor(tint, 0.1), Qt::transparent, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The name is cut in the middle, which keeps both its beginning and its ending readable when
    // the row is narrow.
    texts->addWidget(outsideText(event.fileName, studioMonospacedFont(StudioTextStyle::caption, QFont::Bold), Qt::white,
                                 1, Qt::ElideMiddle));
    texts->addWidget(outsideText(event.snippet, studioMonospacedFont(StudioTextStyle::caption2),
                                 vyra::toQColor(vyra::VyraGlassTokens::textSecondary()), 2));
    auto* reveal = new vyra::VyraSymbolButton("folder.fill", revealSymbolSide, studioColor(SmartVisualStyle::accent()));
    reveal->setToolTip(qText(presentation::revealToolTip(language)));
    // The event is captured by copy because the click comes long after the loop that built the row
    // has ended. The view model is captured by reference and must outlive the row. With the row as
    // context, the connection ends when a rebuild deletes the row.
    QObject::connect(reveal, &QAbstractButton::clicked, row,
                     [&viewModel, event] { viewModel.revealStoragePanicReport(event); });
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(
        severityBadge(event.matchedSubsystem, studioFont(StudioTextStyle::caption2, QFont::Bold), tint, 7), 0,
        Qt::AlignTop);
    layout->addLayout(texts, 1);
    layout->addWidget(reveal, 0, Qt::AlignTop);
    return row;
}

struct CleanPanelLook {
    std::string symbol;
    vyra::VyraColor tint;
    QFont font;
    QColor textColor;
    double cornerRadius;
    int padding;
    double fillOpacity;
};

// Builds a tinted panel with a symbol and a wrapped text. Besides clean results it also serves the
// warnings that a log or report could not be read; the look alone tells the two apart.
QWidget* cleanPanel(const std::string& text, const CleanPanelLook& look) {
    const auto& accent = look.tint;
    auto* panel = new SmartPlate(look.cornerRadius);
    panel->setColors(studioColor(accent, look.fillOpacity), Qt::transparent, 0);
    auto* label = new QLabel(qText(text));
    // Plain text keeps QLabel from guessing the format and reading markup in the string.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(look.font);
    // HexArgb carries the alpha into the style sheet; the default name() would drop it, and the
    // text at 0.88 opacity would turn fully opaque.
    label->setStyleSheet(QString("color: %1; background: transparent;").arg(look.textColor.name(QColor::HexArgb)));
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(look.padding, look.padding, look.padding, look.padding);
    layout->setSpacing(8);
    layout->addWidget(new SmartSymbolView(look.symbol, cleanSymbolSide, studioColor(accent)), 0, Qt::AlignVCenter);
    layout->addWidget(label, 1);
    return panel;
}

QWidget* divider() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setStyleSheet(
        QString("background: %1;").arg(vyra::toQColor(vyra::VyraGlassTokens::borderSubtle()).name(QColor::HexArgb)));
    return line;
}

// A glass button whose label gives way to a small spinner while its search runs.
vyra::VyraButton* searchButton(SmartSpinner*& spinner) {
    // The button starts without text or symbol and is given them by showSearch. The spinner is
    // handed back through the reference, but the button's layout makes it a child of the button,
    // which therefore deletes it.
    auto* button = new vyra::VyraButton(QString(), vyra::VyraGlassButtonStyle{.isActive = false});
    spinner = new SmartSpinner(spinnerSide, Qt::white);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    return button;
}

// Switches a button between its label and its spinner. The enabled state is passed in separately,
// since a button can be disabled while it is not the one searching.
void showSearch(vyra::VyraButton* button, SmartSpinner* spinner, bool searching, const std::string& label,
                std::string symbol, bool enabled) {
    button->setText(searching ? QString() : qText(label));
    button->setSymbol(searching ? std::string() : std::move(symbol));
    // Has to follow the two lines above, because the size hint is wanted for the button already
    // emptied. A hint of 24 would give a minimum of 24 + 12 = 36; once the search ends, 0 lifts
    // the minimum again.
    button->setMinimumWidth(searching ? button->minimumSizeHint().width() + static_cast<int>(spinnerSide) : 0);
    spinner->setVisible(searching);
    button->setEnabled(enabled);
}

}  // namespace

// searchButton writes the spinner members while the button members are initialised. This works
// because the header declares each spinner before its button: declared after it, the spinner's
// nullptr default would overwrite the pointer just stored.
KernelLogRadarCard::KernelLogRadarCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : IntegrityTestCard(parent),
      viewModel_(viewModel),
      windowPicker_(new QComboBox),
      panicButton_(searchButton(panicSpinner_)),
      kernelButton_(searchButton(kernelSpinner_)),
      findings_(new QWidget) {
    windowPicker_->setFixedWidth(windowPickerWidth);
    vyra::vyraStyleGlassPopUp(windowPicker_);
    // Items get only their hours here, as qint64 data; refreshHeader() supplies the texts, since
    // they change with the language.
    for (const auto& choice : presentation::windowChoices) {
        windowPicker_->addItem(QString(), QVariant::fromValue<qint64>(choice.hours));
    }
    // QComboBox emits activated only when the user picks an entry, so the index set by
    // refreshHeader() does not come back here as a new choice.
    connect(windowPicker_, &QComboBox::activated, this,
            [this](int index) { viewModel_.setKernelLogHours(windowPicker_->itemData(index).toLongLong()); });
    connect(panicButton_, &QAbstractButton::clicked, this,
            [this] { viewModel_.scanStoragePanics(presentation::panicSearchDays); });
    // No window is passed along: the chosen hours were already given to the view model by the
    // picker.
    connect(kernelButton_, &QAbstractButton::clicked, this, [this] { viewModel_.scanKernelDiskLogs(); });

    // The window, then the two searches over it, in one row beside the title.
    auto* controls = new QWidget;
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(windowPicker_);
    row->addWidget(panicButton_);
    row->addWidget(kernelButton_);
    setHeaderControl(controls);
    setTitleRowCentred(true);
    setRowSpacing(sectionSpacing);

    // This layout must be in place before the first refresh(), which fetches it through
    // findings_->layout() and uses it unchecked.
    auto* findingsColumn = new QVBoxLayout(findings_);
    findingsColumn->setContentsMargins(0, 0, 0, 0);
    findingsColumn->setSpacing(sectionSpacing);
    addRow(findings_);

    connect(&viewModel_, &RedidIvuzuvViewModel::storageForensicsChanged, this, [this] { refresh(); });
    connect(&viewModel_, &RedidIvuzuvViewModel::languageChanged, this, [this] { refresh(); });
    // The signals report later changes only, so this call fills in the first texts, selection and
    // button states.
    refresh();
}

void KernelLogRadarCard::refresh() {
    refreshHeader();
    refreshFindings();
}

// Brings title, picker and buttons in line with the view model without recreating them. It can run
// again at any time, as it reads the whole state anew.
void KernelLogRadarCard::refreshHeader() {
    const auto& state = viewModel_.storageForensics();
    const auto language = viewModel_.language();
    setTitle(qText(presentation::title(state.kernelLogHours, language)));
    setDescription(qText(presentation::subtitle(language)));

    // Silences the picker for the rest of this function, so that no listener takes the index set
    // below for a change to act on.
    const QSignalBlocker quiet(windowPicker_);
    for (int index = 0; index < windowPicker_->count(); ++index) {
        // The item index can be used directly because the constructor added the items in the order
        // of windowChoices; sorting or inserting items in the picker alone would mix up the
        // labels.
        const auto& choice = presentation::windowChoices[static_cast<std::size_t>(index)];
        windowPicker_->setItemText(index, qText(language == vyra::VyraLanguage::tr ? choice.tr : choice.en));
    }
    // The lookup uses the same qint64 type the items were stored with. Hours that match no entry
    // give -1, which leaves the picker without a selection.
    windowPicker_->setCurrentIndex(windowPicker_->findData(QVariant::fromValue<qint64>(state.kernelLogHours)));

    const auto controls = presentation::controls(state);
    windowPicker_->setEnabled(controls.windowPickerEnabled);
    showSearch(panicButton_, panicSpinner_, state.isScanningPanics, presentation::panicButtonLabel(language),
               "bolt.trianglebadge.exclamationmark", controls.panicButtonEnabled);
    showSearch(kernelButton_, kernelSpinner_, state.isScanningKernelLogs, presentation::kernelButtonLabel(language),
               "radar", controls.kernelButtonEnabled);
}

// Empties the column and builds it again in a fixed order: the running status, then the kernel-log
// result, then the panic result. A search that has not yet been made adds no section, so before
// the first one the column can be empty.
void KernelLogRadarCard::refreshFindings() {
    auto* column = findings_->layout();
    // Deleting a layout item does not delete its widget, so both are deleted here. The item at
    // index 0 is taken each time because the rest move up.
    while (auto* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto& state = viewModel_.storageForensics();
    const auto language = viewModel_.language();
    if (const auto status = presentation::statusTitle(state, language)) {
        column->addWidget(new ActiveOperationStatusBox(qText(*status), qText(presentation::statusSubtitle(language))));
    }
    if (state.kernelLogHasScanned) {
        // A failed read is tested before an empty list; the other way round, a log that could not
        // be read and so gave no events would be reported as clean.
        if (!state.kernelLogWasRead) {
            column->addWidget(cleanPanel(presentation::kernelNotReadText(language),
                                         {"exclamationmark.triangle.fill", StudioColors::orange(),
                                          studioFont(StudioTextStyle::caption, QFont::Bold), Qt::white, 9, 10, 0.14}));
        } else if (state.kernelLogEvents.empty()) {
            column->addWidget(cleanPanel(presentation::kernelCleanText(language),
                                         {"checkmark.circle.fill", SmartVisualStyle::accent(),
                                          studioFont(StudioTextStyle::caption, QFont::Bold), Qt::white, 9, 10, 0.1}));
        } else {
            auto* events = new QWidget;
            auto* list = new QVBoxLayout(events);
            list->setContentsMargins(0, 0, 0, 0);
            list->setSpacing(rowSpacing);
            auto* count = wrappingLabel(studioFont(StudioTextStyle::caption), vyra::VyraGlassTokens::textSecondary());
            count->setText(qText(presentation::eventCountText(state, language)));
            list->addWidget(count);
            // The count above is made from the state, while the rows come from shownEvents, so the
            // selection of rows is left to the presentation code.
            for (const auto& event : presentation::shownEvents(state.kernelLogEvents)) list->addWidget(eventRow(event));
            column->addWidget(events);
        }
    }
    if (state.hasScannedPanics) {
        column->addWidget(divider());
        auto* panics = new QWidget;
        auto* list = new QVBoxLayout(panics);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(rowSpacing);
        auto* heading = wrappingLabel(studioFont(StudioTextStyle::caption, QFont::Bold), vyra::VyraColor::white(0.9));
        heading->setText(qText(presentation::panicHeading(language)));
        list->addWidget(heading);
        // An unread report takes precedence over the clean message, so the two are not shown
        // together. The returned text is itself the condition: no text means there is nothing to
        // warn about.
        if (const auto unread = presentation::panicNotReadText(state, language)) {
            list->addWidget(cleanPanel(*unread,
                                       {"exclamationmark.triangle.fill", StudioColors::orange(),
                                        studioFont(StudioTextStyle::caption, QFont::Bold), Qt::white, 9, 10, 0.14}));
        } else if (state.storagePanicEvents.empty()) {
            list->addWidget(cleanPanel(presentation::panicCleanText(language),
                                       {"checkmark.shield.fill", SmartVisualStyle::accent(),
                                        studioFont(StudioTextStyle::caption),
                                        QColor::fromRgbF(1, 1, 1, 0.88), 8, 9, 0.08}));
        }
        // Stands outside the branches above, so reports that were found are listed even below the
        // warning that others could not be read. With no events the loop adds nothing.
        for (const auto& event : presentation::shownPanics(state.storagePanicEvents)) {
            list->addWidget(panicRow(event, viewModel_));
        }
        column->addWidget(panics);
    }
}

}  // namespace drevon::app
