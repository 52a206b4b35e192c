#pragma once
// The way to the maker's web feedback page from a view: pressing it opens the page for one application in the
// default browser, every time it is pressed. Two looks: a compact speech-bubble capsule for dense headers, or a
// labelled glass pill.

#include <QWidget>

#include <optional>
#include <string>

#include "VyraKit/Cloud/VyraFeedbackKind.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"
#include "VyraKit/System/VyraAppVersion.hpp"

class QAbstractButton;

namespace vyra {

enum class VyraFeedbackButtonStyle { compactIcon, labeledPill };

class VyraFeedbackButton : public QWidget {
public:
    VyraFeedbackButton(std::string appName, VyraAppVersion version, VyraFeedbackKind kind, VyraLanguage language,
                       VyraFeedbackButtonStyle style, std::optional<std::string> baseURL, QWidget* parent = nullptr);

    VyraFeedbackButtonStyle buttonStyle() const { return style_; }
    QAbstractButton* button() const { return button_; }

    // "Listening to you — Report a bug or share an idea", in the language.
    static std::string tooltipText(VyraLanguage language);
    // "Send Feedback & Ideas", in the language.
    static std::string pillTitle(VyraLanguage language);

private:
    VyraFeedbackButtonStyle style_;
    QAbstractButton* button_;
};

}  // namespace vyra
