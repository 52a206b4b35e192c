#pragma once
// The two charts of the profiler cards, each a header line over a dark rounded canvas: the latency of every timed
// read by where it landed, and the write speed of every chunk of a sustained write in writing order.

#include <QWidget>

#include <vector>

#include "DrevonCore/Models/ProfilerModels.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

class QLabel;

namespace drevon::app {

class SeekScatterPlot : public QWidget {
public:
    explicit SeekScatterPlot(QWidget* parent = nullptr);

    void setPoints(std::vector<SeekScatterPoint> points, vyra::VyraLanguage language);
    std::size_t pointCount() const;

private:
    class Canvas;
    QLabel* header_;
    QLabel* axis_;
    Canvas* canvas_;
};

class SustainedWriteCurve : public QWidget {
public:
    explicit SustainedWriteCurve(QWidget* parent = nullptr);

    void setSamples(std::vector<SustainedWriteSample> samples, vyra::VyraColor tint, vyra::VyraLanguage language);
    std::size_t sampleCount() const;

private:
    class Canvas;
    QLabel* header_;
    QLabel* range_;
    Canvas* canvas_;
};

}  // namespace drevon::app
