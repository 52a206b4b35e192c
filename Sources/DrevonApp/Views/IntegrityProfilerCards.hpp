#pragma once
// The integrity tab's two profiler cards: the random-seek profile and the cache-cliff profile.

#include <QWidget>

namespace drevon::app {

class RedidIvuzuvViewModel;

class RandomSeekProfilerCard : public QWidget {
public:
    explicit RandomSeekProfilerCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    RedidIvuzuvViewModel& viewModel_;
};

class SustainedCacheProfilerCard : public QWidget {
public:
    explicit SustainedCacheProfilerCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    RedidIvuzuvViewModel& viewModel_;
};

}  // namespace drevon::app
