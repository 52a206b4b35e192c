#pragma once
// One attribute of the inspector: code, name with its pre-failure badge, explanation, value, the Val/Thr line and
// the severity badge, on a plate that stands out for every severity but ok. The row draws its texts itself: an
// inspector lists dozens of attributes, and a widget for every text made each refresh build and lay out hundreds.

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QStringList>

#include <optional>

#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonApp/Views/TintedBadge.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

class SmartAttributeRow : public SmartPlate {
public:
    SmartAttributeRow(const SmartAttributeItem& item, vyra::VyraLanguage language, QWidget* parent = nullptr);

    // Every text the row shows, whole: code, name, pre-failure badge, explanation, value, detail line, severity.
    QStringList texts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Where each text goes at one width of the row.
    struct Placement {
        int width = -1;
        int height = 0;
        QRectF code;
        QRectF name;
        std::optional<QRectF> preFailBadge;
        QPointF explanationTop;
        QStringList explanationLines;
        QRectF value;
        std::optional<QRectF> detail;
        QRectF severityBadge;
    };
    const Placement& placementAt(int width) const;
    int valueColumnWidth() const;
    // Empty for a row without a verdict.
    QSize severityBadgeSize() const;

    QString code_;
    QString name_;
    QString explanation_;
    QString value_;
    std::optional<QString> detail_;
    QString severity_;
    bool preFail_ = false;
    struct {
        QFont code;
        QFont name;
        QFont explanation;
        QFont value;
        QFont detail;
    } fonts_;
    QColor codeColor_;
    TintedBadgeLook severityLook_;
    // Layouts ask for the same widths many times per pass: the last placement and every height are kept.
    mutable Placement placement_;
    mutable QHash<int, int> heightsByWidth_;
};

}  // namespace drevon::app
