#pragma once
// The main thread's event loop as the studio benches drive it: turned until something holds or for a while, and
// watched for how long it goes without a turn.

#include <chrono>
#include <functional>
#include <vector>

// Turns the event loop until `done` holds (asked every 5 ms).
void turnEventLoopUntil(const std::function<bool()>& done);
// Turns the event loop for `duration`.
void turnEventLoopFor(std::chrono::milliseconds duration);

// The longest gap between two turns of the event loop, in seconds, from `work` until a tenth of a second after
// `done` holds, so the repaints of the last result count too: a timer due every millisecond notes how late each of
// its ticks came.
double longestStall(const std::function<void()>& work, const std::function<bool()>& done);

// The statistic a stall goal is checked on: the goal holds for every run, so the longest counts.
double longestOf(const std::vector<double>& stalls);
