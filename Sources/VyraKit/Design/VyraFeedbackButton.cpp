/*
 * Wraps one of two button looks in a fixed-size widget and opens the feedback web page when it is
 * pressed. The constructor gets the inner button from makeButton, gives it the tooltip and
 * connects its click to a closure that owns the app name, version and base address. Nothing here
 * changes after construction, so a press depends only on what was passed in.
 */
#include "VyraKit/Design/VyraFeedbackButton.hpp"

#include <QVBoxLayout>

#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraCapsuleButton.hpp"
#include "VyraKit/Design/VyraFeedbackDesktop.hpp"
#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace vyra {
namespace {

constexpr const char* feedbackSymbol = "bubble.left.and.exclamationmark.bubble.right";
constexpr double captionSize = 10;

// Both looks come back as QAbstractButton, so the constructor can set the tooltip and the click
// without knowing the style. The button has no parent yet; adding it to the constructor's layout
// hands it to the wrapper widget, which then deletes it.
QAbstractButton* makeButton(VyraFeedbackButtonStyle style, VyraLanguage language) {
    if (style == VyraFeedbackButtonStyle::compactIcon) {
        auto* button = new VyraCapsuleButton(
            {feedbackSymbol, vyraSystemFont(10, QFont::DemiBold), toQColor(VyraGlassTokens::textSecondary()), 6.5, 3, 0});
        // The capsule is given no title, so a screen reader gets the tooltip's sentence as its
        // name.
        button->setAccessibleName(QString::fromStdString(VyraFeedbackButton::tooltipText(language)));
        return button;
    }
    auto* button = new VyraButton(QString::fromStdString(VyraFeedbackButton::pillTitle(language)),
                                  VyraGlassButtonStyle{false});
    button->setSymbol(feedbackSymbol);
    button->setLabelFont(vyraSystemFont(captionSize, QFont::Medium));
    return button;
}

}  // namespace

std::string VyraFeedbackButton::tooltipText(VyraLanguage language) {
    return vyraText("Listening to you \u2014 Report a bug or share an idea",
                    "Sizi dinliyoruz \u2014 Hata bildir veya fikir payla\u015f", std::nullopt, language);
}

std::string VyraFeedbackButton::pillTitle(VyraLanguage language) {
    return vyraText("Send Feedback & Ideas", "Geri Bildirim & Fikir G\u00f6nder", std::nullopt, language);
}

VyraFeedbackButton::VyraFeedbackButton(std::string appName, VyraAppVersion version, VyraFeedbackKind kind,
                                       VyraLanguage language, VyraFeedbackButtonStyle style,
                                       std::optional<std::string> baseURL, QWidget* parent)
    : QWidget(parent), style_(style), button_(makeButton(style, language)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button_);
    button_->setToolTip(QString::fromStdString(tooltipText(language)));
    // The closure takes the strings over by move, since the constructor's parameters are gone by
    // the time of a click.
    connect(button_, &QAbstractButton::clicked, this,
            [appName = std::move(appName), version = std::move(version), kind, language,
             baseURL = std::move(baseURL)] {
                VyraFeedbackService::openInBrowser(appName, version, kind, language, baseURL);
            });
}

}  // namespace vyra
