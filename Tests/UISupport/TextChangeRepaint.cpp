/*
 * Compares the pixels the platform holds for a label changed from an old text with those of one
 * given the new text from the start, each in a window of its own. A third window with the old text
 * alone shows that the two texts look different at all. Events are processed after every change,
 * so what a partial repaint leaves behind stays in the result.
 */
#include "UISupport/TextChangeRepaint.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

namespace testsupport {

namespace {

// Lets the window's pending repaints, and the ones they ask for, reach its backing store.
void settleRepaints() {
    // A repaint may post further ones, so a single pass could miss them.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The label alone in a window, filling its width, so a new text does not move or resize it; shown with each text
// in turn.
QImage shownAfter(const TextChangingLabel& kind, const std::vector<QString>& texts) {
    QWidget window;
    auto palette = window.palette();
    palette.setColor(QPalette::Window, QColor(24, 34, 38));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(12, 12, 12, 12);
    // Ownership passes to the window once the layout adds it.
    auto* label = kind.make().release();
    column->addWidget(label);
    column->addStretch(1);
    window.resize(360, 90);
    kind.setText(*label, texts.front());
    std::vector<std::function<void()>> changes;
    // The first text was set before the window appeared; {before, after} leaves one change and
    // {after} none.
    for (auto text = texts.begin() + 1; text != texts.end(); ++text) {
        changes.emplace_back([&kind, label, text = *text] { kind.setText(*label, text); });
    }
    return pixelsOnScreen(window, changes);
}

}  // namespace

QImage pixelsOnScreen(QWidget& window, std::span<const std::function<void()>> changes) {
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    settleRepaints();
    for (const auto& change : changes) {
        change();
        settleRepaints();
    }
    // Reads the stored pixels without asking for a repaint, which would hide the remains.
    return window.screen()->grabWindow(window.winId()).toImage();
}

void expectTextChangesRepaintWhole(std::span<const TextChangingLabel> kinds, const QString& before,
                                   const QString& after) {
    for (const auto& kind : kinds) {
        const auto changed = shownAfter(kind, {before, after});
        const auto fresh = shownAfter(kind, {after});
        // Two null images would compare equal, so an empty grab ends the whole check here.
        ASSERT_FALSE(fresh.isNull()) << kind.name;
        EXPECT_FALSE(shownAfter(kind, {before}) == fresh) << kind.name << ": the texts look alike";
        EXPECT_TRUE(changed == fresh) << kind.name << ": the text \"" << before.toStdString()
                                      << "\" still shows through \"" << after.toStdString() << "\"";
    }
}

}  // namespace testsupport
