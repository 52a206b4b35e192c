#pragma once
// What a label leaves on screen when its text changes: a label that repaints less than everything its old text
// drew (accents standing above its contents, say) shows a mix of both texts until something else repaints it.
// A fresh render (QWidget::grab) draws everything anew and cannot show that; the window's backing store can.

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <span>

namespace testsupport {

// Shows `window` as a window of the offscreen platform, lets it paint, runs each change in turn with its repaints
// reaching the backing store, and returns the window's pixels as the platform holds them.
QImage pixelsOnScreen(QWidget& window, std::span<const std::function<void()>> changes);

// One kind of label, made empty, and the way its text is set.
struct TextChangingLabel {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    std::function<void(QWidget&, const QString&)> setText;
};

// Expects every kind, shown with `before` and changed to `after` in a window on the screen, to leave the same
// pixels in the window as one shown with `after` from the start.
void expectTextChangesRepaintWhole(std::span<const TextChangingLabel> kinds, const QString& before,
                                   const QString& after);

}  // namespace testsupport
