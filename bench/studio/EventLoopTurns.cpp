/*
 * Runs local Qt event loops on the calling thread, so events and timers are still served while a
 * bench waits. To measure stalls, a 1 ms timer records the gaps between its ticks while a second
 * timer watches for the end.
 */
#include "EventLoopTurns.hpp"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace {

constexpr qint64 tailAfterDoneMs = 100;

}  // namespace

void turnEventLoopUntil(const std::function<bool()>& done) {
    if (done()) return;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done()) loop.quit();
    });
    check.start(5);
    loop.exec();
}

void turnEventLoopFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

double longestStall(const std::function<void()>& work, const std::function<bool()>& done) {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    QEventLoop loop;
    QTimer check;
    qint64 doneAt = -1;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (doneAt < 0 && done()) doneAt = clock.elapsed();
        if (doneAt >= 0 && clock.elapsed() - doneAt >= tailAfterDoneMs) loop.quit();
    });
    clock.start();
    tick.start(1);
    check.start(5);
    // Runs after the clock starts but before the loop, so time it blocks counts towards the first
    // gap.
    work();
    loop.exec();
    // Includes the gap still open when the loop quits.
    return static_cast<double>(std::max(longest, clock.elapsed() - last)) / 1000;
}

// Needs at least one stall, since the result is dereferenced.
double longestOf(const std::vector<double>& stalls) { return *std::max_element(stalls.begin(), stalls.end()); }
