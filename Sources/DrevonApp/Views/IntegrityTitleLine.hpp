#pragma once
// A card title followed by small capsules (a tag, a speed badge): the title wraps when the line is too narrow for
// it and the capsules, and the capsules stay beside its first line. Placed by hand, so the line's height always
// follows the title's wrapped height.

#include <QString>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

namespace vyra {
class VyraElidedLabel;
}

namespace drevon::app {

class IntegrityTitleLine : public QWidget {
public:
    explicit IntegrityTitleLine(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    const QString& title() const;
    // After the ones added before it; the line takes it over. A hidden capsule takes no room.
    void addCapsule(QWidget* capsule);
    // Asks the line to place its children again (after a capsule was shown, hidden or replaced).
    void relayout();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    struct Placement {
        QRect title;
        std::vector<QRect> capsules;  // of the shown capsules, in order
        int height = 0;
    };
    // Kept for the widths asked until the title or the capsules change.
    const Placement& placementAt(int width) const;
    void forgetMeasures();
    std::vector<QWidget*> shownCapsules() const;
    int firstLineHeight() const;

    vyra::VyraElidedLabel* title_;
    std::vector<QWidget*> capsules_;
    mutable std::map<int, Placement> placements_;
    mutable std::optional<QSize> sizeHint_;
    mutable std::optional<QSize> minimumSizeHint_;
};

}  // namespace drevon::app
