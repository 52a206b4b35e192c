#pragma once
// The card every test of the integrity tab sits in: a glass card whose first row is the title row (title, an
// optional tag capsule and speed badge, the description below, and the card's header control at the right end),
// followed by the card's own rows. The card keeps no state of the test: its owner sets what to show whenever the
// view model changes, and every setter changes the shown widgets in place.

#include <QString>

#include <optional>
#include <string>

#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace drevon::app {

class IntegrityCapsule;
class IntegrityTitleLine;
class ScanSpeedBadge;

class IntegrityTestCard : public SmartGlassCard {
public:
    static constexpr int defaultRowSpacing = 12;

    explicit IntegrityTestCard(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // Shown as it stands, back-quotes and all.
    void setDescription(const QString& description);
    // An empty text hides the tag.
    void setTag(const QString& text, const vyra::VyraColor& color);
    // Without a tier the badge is hidden.
    void setSpeedBadge(std::optional<ScanSpeedTier> tier, vyra::VyraLanguage language,
                       std::optional<std::string> durationHint = std::nullopt);
    // The control at the right end of the title row (a size picker, buttons, a spinner); the card takes it over.
    void setHeaderControl(QWidget* control);
    // The title row's contents are top-aligned unless asked to be centred.
    void setTitleRowCentred(bool centred);
    void setRowSpacing(int spacing);
    // A row below the title row (and below the rows added before it); the card takes it over.
    void addRow(QWidget* row);

    QString title() const;
    // Empty while no tag is shown.
    QString tagText() const;
    // The tier of the badge shown, if any.
    std::optional<ScanSpeedTier> speedTier() const { return badgeTier_; }

private:
    QVBoxLayout* rows_;
    QHBoxLayout* titleRow_;
    IntegrityTitleLine* titleLine_;
    QLabel* description_;
    IntegrityCapsule* tag_;
    ScanSpeedBadge* badge_ = nullptr;
    std::optional<ScanSpeedTier> badgeTier_;
    std::optional<vyra::VyraLanguage> badgeLanguage_;
    std::optional<std::string> badgeHint_;
    QWidget* headerControl_ = nullptr;
    bool titleRowCentred_ = false;
};

}  // namespace drevon::app
