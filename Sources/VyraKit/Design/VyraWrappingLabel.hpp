#pragma once
// A word-wrapping label that remembers its heights: layouts ask a wrapping label for its height at a width many
// times per pass, and a plain one lays its text out afresh every time.

#include <QFont>
#include <QHash>
#include <QLabel>
#include <QMargins>

namespace vyra {

class VyraWrappingLabel : public QLabel {
public:
    explicit VyraWrappingLabel(QWidget* parent = nullptr);

    int heightForWidth(int width) const override;

protected:
    // A new font keeps the room its accented capitals need above the first line.
    void changeEvent(QEvent* event) override;

private:
    // What the remembered heights were measured for; any change starts them afresh.
    mutable QString measuredText_;
    mutable QFont measuredFont_;
    mutable QMargins measuredMargins_;
    mutable QHash<int, int> heightsByWidth_;
};

}  // namespace vyra
