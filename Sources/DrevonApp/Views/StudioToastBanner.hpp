#pragma once
// The studio's toast: a check circle in the accent, an information circle in grey for a notice, or a warning
// triangle in the warning colour for an error, beside the message (at most 640 points wide, wrapped to at most
// three lines, the last one shortened with an ellipsis; an error wraps to as many lines as it needs) and a close
// button, on a dark rounded plate with a soft shadow. The message is outside text and is drawn as plain text.

#include <functional>

#include <QStringList>
#include <QWidget>

#include "DrevonApp/ViewModels/ToastTone.hpp"

class QAbstractButton;

namespace drevon::app {

class StudioToastBanner : public QWidget {
public:
    static constexpr int maximumBannerWidth = 640;
    static constexpr int maximumLines = 3;

    explicit StudioToastBanner(std::function<void()> onClose, QWidget* parent = nullptr);

    void setMessage(const QString& message, ToastTone tone);
    const QString& message() const { return message_; }
    bool isError() const { return tone_ == ToastTone::error; }
    ToastTone tone() const { return tone_; }
    QAbstractButton* closeButton() const { return closeButton_; }
    // The plate is as wide as the message on one line, but no wider than `availableWidth` or 640, and as tall as
    // the wrapped message needs at that width; the banner is the plate with its shadow around it.
    QSize preferredSize(int availableWidth) const;
    // Where the banner goes for its plate to start at `plateTopLeft`.
    static QPoint positionFor(QPoint plateTopLeft);
    // The plate within the banner.
    QRect plate() const;
    // The message as drawn on a plate of that width: its lines, the last one shortened when more would be needed
    // (never for an error).
    QStringList shownLines(int plateWidth) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QAbstractButton* closeButton_;
    QString message_;
    ToastTone tone_ = ToastTone::confirmation;
};

}  // namespace drevon::app
