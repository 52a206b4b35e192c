#pragma once
// The feedback composer's own controls: its type styles, a kind button of the kind grid, the accent-tinted
// prominent button (with a spinning progress ring while busy), a bare symbol, and an attachment tile.

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>
#include <string>

#include "VyraKit/Cloud/VyraFeedbackKind.hpp"
#include "VyraKit/Cloud/VyraFeedbackScreenshot.hpp"

class QTimer;

namespace vyra {

// The platform text styles the composer is set in, by their sizes in points.
namespace VyraFeedbackSheetType {
inline constexpr double caption2 = 10;
inline constexpr double caption = 10;
inline constexpr double callout = 12;
inline constexpr double headline = 13;
}  // namespace VyraFeedbackSheetType

// One kind of the kind grid: its symbol and title at the leading edge, filling its column; the selected one is
// raised and edged in the accent colour.
class VyraFeedbackKindButton : public QAbstractButton {
public:
    VyraFeedbackKindButton(VyraFeedbackKind kind, const QString& title, QColor accent, QWidget* parent = nullptr);

    VyraFeedbackKind kind() const { return kind_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;

    VyraFeedbackKind kind_;
    QColor accent_;
    bool selected_ = false;
};

// The bordered prominent button: white text on the accent colour; while busy a small progress ring spins before
// the text. Disabled, it is drawn faded.
class VyraProminentButton : public QAbstractButton {
public:
    VyraProminentButton(const QString& text, QColor accent, QFont font, QWidget* parent = nullptr);

    bool isBusy() const { return busy_; }
    void setBusy(bool busy);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor accent_;
    QFont font_;
    bool busy_ = false;
    int spinnerAngle_ = 0;
    QTimer* spinner_;
};

// A symbol alone, of a fixed side, in one colour.
class VyraSymbolGlyph : public QWidget {
public:
    VyraSymbolGlyph(std::string symbol, double size, QColor tint, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    QColor tint_;
};

// One attachment: its picture when the bytes decode as an image, its size and a remove button. The file name is
// not shown.
class VyraFeedbackScreenshotTile : public QWidget {
public:
    VyraFeedbackScreenshotTile(const VyraFeedbackScreenshot& screenshot, std::function<void()> onRemove,
                               QWidget* parent = nullptr);

    bool showsPreview() const { return showsPreview_; }
    QAbstractButton* removeButton() const { return removeButton_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool showsPreview_ = false;
    QAbstractButton* removeButton_;
};

}  // namespace vyra
