#pragma once
// A small on/off switch with its label after it: a capsule track, in the accent while on, with a round knob.

#include <QAbstractButton>
#include <QColor>
#include <QFont>

namespace drevon::app {

class SmartSwitch : public QAbstractButton {
public:
    SmartSwitch(const QString& label, QFont font, QColor labelColor, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font_;
    QColor labelColor_;
};

}  // namespace drevon::app
