#pragma once
// A thin determinate progress line: a faint rounded track and a tinted fill from its leading end. A new value
// is drawn with the window's next paint. (A QProgressBar repaints itself at once on every value, which in a
// see-through window means painting every widget beneath it in the middle of the update.)

#include <QColor>
#include <QWidget>

namespace drevon::app {

class SmartProgressLine : public QWidget {
public:
    explicit SmartProgressLine(int height, QWidget* parent = nullptr);

    // `fraction` is held to 0…1; the line is drawn again only when its fill or tint changes.
    void showProgress(double fraction, const QColor& tint);
    double fraction() const { return fraction_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int fillWidth(double fraction) const;

    double fraction_ = 0;
    QColor tint_;
};

}  // namespace drevon::app
