#pragma once
// A glass card: its content padded on every edge over a rounded surface1 plate with a hairline border inside its
// edge.

#include <QWidget>

namespace vyra {

class VyraGlassCard : public QWidget {
public:
    // Takes the content over.
    VyraGlassCard(double padding, double cornerRadius, QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double cornerRadius_;
    QWidget* content_;
};

}  // namespace vyra
