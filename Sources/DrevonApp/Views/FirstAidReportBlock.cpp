/*
 * Builds the block for one verification report: a verdict line, a summary and, when the checker
 * left any output, a button that unfolds the technical log. Everything is fixed at construction
 * except the log's visibility. The button's toggled signal drives both setLogShown() and the
 * caller's callback, which lets the owner remember the state and pass it back as logShown when it
 * builds the block again.
 */
#include "DrevonApp/Views/FirstAidReportBlock.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "DrevonApp/Views/FirstAidCardPresentation.hpp"
#include "DrevonApp/Views/IntegrityCapsule.hpp"
#include "DrevonApp/Views/IntegrityCardPresentation.hpp"
#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"

namespace drevon::app {

namespace {

namespace presentation = FirstAidCardPresentation;
// An upper limit only: a longer log scrolls inside its area instead of stretching the card.
constexpr int logMaximumHeight = 150;

QToolButton* disclosureButton(const QString& label) {
    auto* button = new QToolButton;
    button->setText(label);
    // Being checkable lets the button itself hold the open or closed state and report changes
    // through toggled.
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFont(studioFont(StudioTextStyle::caption));
    button->setCursor(Qt::PointingHandCursor);
    // HexArgb keeps the colour's alpha, which the default name format would drop, making the text
    // opaque.
    button->setStyleSheet(QString("QToolButton { color: %1; border: none; padding: 0; }")
                              .arg(vyra::toQColor(vyra::VyraGlassTokens::textSecondary()).name(QColor::HexArgb)));
    return button;
}

}  // namespace

// The report is only read during construction, so it need not outlive the call. If it has raw
// output, onLogShown must hold a function, because it is called on each toggle without a check for
// empty.
FirstAidReportBlock::FirstAidReportBlock(const VolumeVerifyReport& report, vyra::VyraLanguage language, bool logShown,
                                         std::function<void(bool)> onLogShown, QWidget* parent)
    : SmartPlate(10, parent),
      verdict_(new IntegrityCapsule(studioFont(StudioTextStyle::caption2, QFont::Bold), QMargins(8, 3, 8, 3), 0.22)) {
    setColors(vyra::toQColor(vyra::VyraColor::white(0.035)), Qt::transparent, 0);
    const auto color = presentation::reportColor(report);
    const auto nameFont = studioFont(StudioTextStyle::subheadline, QFont::Bold);

    auto* verdictLine = new QHBoxLayout;
    verdictLine->addWidget(new SmartSymbolView(presentation::reportSymbol(report), QFontMetricsF(nameFont).height(),
                                               studioColor(color)),
                           0, Qt::AlignVCenter);
    verdictLine->addWidget(vyra::vyraTextLabel(qtText(report.volumeName), nameFont, vyra::VyraColor::white(1)), 0,
                           Qt::AlignVCenter);
    verdictLine->addWidget(vyra::vyraTextLabel(qtText(presentation::elapsedText(report.elapsedSeconds)),
                                               studioMonospacedFont(StudioTextStyle::caption),
                                               vyra::VyraGlassTokens::textSecondary()),
                           0, Qt::AlignVCenter);
    // Pushes the verdict capsule to the right edge, away from the name and the elapsed time.
    verdictLine->addStretch(1);
    verdict_->setContent(qtText(presentation::verdictCapsuleText(report, language)), color);
    verdictLine->addWidget(verdict_, 0, Qt::AlignVCenter);

    auto* summary = vyra::vyraTextLabel(qtText(recordText(report.summaryEN, report.summaryTR, language)),
                                        studioFont(StudioTextStyle::caption), vyra::VyraColor::white(0.9));
    summary->setWordWrap(true);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    column->addLayout(verdictLine);
    column->addWidget(summary);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without output there is nothing to unfold, so the button and the log area are never created.
    // Code that uses disclosure_, log_ or logArea_ has to allow for that.
    if (report.rawOutput.empty()) return;

    disclosure_ =
        disclosureButton(qtText(studioText("Inspect Technical Log", "Teknik Doğrulama Günlüğünü Göster", language)));
    // The disk utility's output: plain text, selectable for copying.
    log_ = vyra::vyraTextLabel(qtText(report.rawOutput), vyra::vyraMonospacedFont(11, QFont::Normal),
                               vyra::VyraColor::white(0.82));
    log_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    log_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    log_->setWordWrap(true);
    auto* logPlate = new SmartPlate(8);
    logPlate->setColors(QColor::fromRgbF(0, 0, 0, 0.35), Qt::transparent, 0);
    auto* logColumn = new QVBoxLayout(logPlate);
    logColumn->setContentsMargins(8, 8, 8, 8);
    logColumn->addWidget(log_);
    logArea_ = new QScrollArea;
    // Makes the plate follow the viewport's width, so the log wraps to it. With the horizontal
    // scroll bar off, text wider than the viewport could not be reached.
    logArea_->setWidgetResizable(true);
    logArea_->setFrameShape(QFrame::NoFrame);
    logArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The style sheet and the viewport setting together keep the scroll area from painting a
    // background behind the translucent plate.
    logArea_->setStyleSheet("QScrollArea { background: transparent; }");
    logArea_->viewport()->setAutoFillBackground(false);
    logArea_->setWidget(logPlate);
    // The plate's own tint is the log's background.
    logPlate->setAutoFillBackground(false);
    logArea_->setMaximumHeight(logMaximumHeight);
    column->addWidget(disclosure_, 0, Qt::AlignLeft);
    column->addWidget(logArea_);

    // Restores the state before the signal is connected, so that building the block does not call
    // onLogShown as if the user had clicked. For the same reason setLogShown() has to be called
    // directly on the next line.
    disclosure_->setChecked(logShown);
    setLogShown(logShown);
    // The callback is moved into the handler, which lives as long as the connection; the
    // constructor does not use it afterwards.
    connect(disclosure_, &QToolButton::toggled, this, [this, onLogShown = std::move(onLogShown)](bool shown) {
        setLogShown(shown);
        onLogShown(shown);
    });
}

// Keeps the arrow and the log area in agreement. It uses both without a check, so it may only be
// called once they exist.
void FirstAidReportBlock::setLogShown(bool shown) {
    disclosure_->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
    logArea_->setVisible(shown);
}

QString FirstAidReportBlock::verdictText() const { return verdict_->text(); }

// A block without a log counts as closed. isVisibleTo() ignores whether the block itself is on
// screen, so the answer is right even on a hidden tab, where isVisible() would be false.
bool FirstAidReportBlock::isLogShown() const { return logArea_ && logArea_->isVisibleTo(this); }

}  // namespace drevon::app
