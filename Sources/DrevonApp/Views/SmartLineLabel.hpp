#pragma once
// A plain text on one line that shortens itself with an ellipsis when it is given less room than it needs.

#include <QColor>
#include <QFont>
#include <QWidget>

#include <optional>

namespace drevon::app {

class SmartLineLabel : public QWidget {
public:
    SmartLineLabel(QFont font, QColor color, QWidget* parent = nullptr);

    void setText(QString text);
    void setColor(QColor color);
    // Where a text too long for its room is shortened; at its end unless set.
    void setElideMode(Qt::TextElideMode mode);
    const QString& text() const { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double textWidth() const;

    QString text_;
    QFont font_;
    QColor color_;
    Qt::TextElideMode elideMode_ = Qt::ElideRight;
    // Measured once per text: layouts ask for the sizes many times per pass.
    mutable std::optional<double> textWidth_;
};

}  // namespace drevon::app
