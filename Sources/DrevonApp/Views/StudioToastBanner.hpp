#pragma once
// The studio's toast: a check circle in the accent, or a warning triangle in the warning colour for an error,
// beside the message (up to three lines, at most 640 points wide) and a close button, on a dark rounded plate
// with a soft shadow. The message is outside text and always shown plain.

#include <functional>

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace drevon::app {

class SmartSymbolView;

class StudioToastBanner : public QWidget {
public:
    static constexpr int maximumBannerWidth = 640;

    explicit StudioToastBanner(std::function<void()> onClose, QWidget* parent = nullptr);

    void setMessage(const QString& message, bool isError);
    QString message() const;
    bool isError() const { return isError_; }
    QAbstractButton* closeButton() const { return closeButton_; }
    // As wide as the message on one line, but no wider than `availableWidth` or 640, and as tall as the wrapped
    // message needs at that width.
    QSize preferredSize(int availableWidth) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SmartSymbolView* symbol_;
    QLabel* message_;
    QAbstractButton* closeButton_;
    bool isError_ = false;
};

}  // namespace drevon::app
