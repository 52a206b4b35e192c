#pragma once
// A text with a symbol before it, in one font and colour: the kit's titled labels ("tag.fill" Version &
// Release Info).

#include <QColor>
#include <QFont>
#include <QWidget>
#include <string>

namespace vyra {

class VyraSymbolLabel : public QWidget {
public:
    VyraSymbolLabel(std::string symbol, QString text, QFont font, QColor color, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(QString text);

    QSize sizeHint() const override;
    // Narrower than its text when squeezed: the text is elided then.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double symbolSize() const;

    std::string symbol_;
    QString text_;
    QFont font_;
    QColor color_;
};

}  // namespace vyra
