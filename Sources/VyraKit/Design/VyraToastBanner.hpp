#pragma once
// A short message on a dark capsule with a soft shadow: a check circle in the success colour, or a warning
// triangle in the warning colour for an error. It neither times out nor animates: its owner shows and hides it.
// The shadow falls outside the banner's rectangle, so its parent leaves room around it.

#include <QWidget>

namespace vyra {

class VyraToastBanner : public QWidget {
public:
    VyraToastBanner(const QString& message, bool isError, QWidget* parent = nullptr);

    const QString& message() const { return message_; }
    bool isError() const { return isError_; }
    const char* symbol() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString message_;
    bool isError_;
};

}  // namespace vyra
