#pragma once
// The integrity tab's two profiler cards. The random-seek profile times uncached reads of 4 KiB to 1 MiB at random
// places in existing files of the bench's volume and shows a tile per read size and a scatter plot of every read.
// The cache-cliff profile streams uncached writes of the chosen size into a temporary file and shows the burst and
// sustained speeds, where the speed fell and the curve of speed over the data written.

#include <array>
#include <vector>

#include "DrevonApp/Views/IntegrityTestCard.hpp"
#include "DrevonCore/Models/ProfilerModels.hpp"

class QLabel;

namespace drevon::app {

class IntegrityFigureTile;
class IntegrityProgressPanel;
class IntegritySizePicker;
class IntegrityVolumeRow;
class RedidIvuzuvViewModel;
class SeekScatterPlot;
class SmartPlate;
class SmartSymbolView;
class SustainedWriteCurve;

// The verdict sentence of a profile beside its symbol, on a plate of the verdict's colour.
class ProfilerVerdictRow : public QWidget {
public:
    explicit ProfilerVerdictRow(QWidget* parent = nullptr);

    void update(const std::string& symbol, const QString& verdict, const vyra::VyraColor& color);
    QString verdict() const;

private:
    SmartPlate* plate_;
    SmartSymbolView* symbol_;
    QLabel* verdict_;
};

class RandomSeekProfilerCard : public IntegrityTestCard {
public:
    explicit RandomSeekProfilerCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    IntegrityVolumeRow* volumeRow() const { return volumeRow_; }
    IntegrityProgressPanel* progressPanel() const { return progress_; }
    QWidget* resultPanel() const { return result_; }
    ProfilerVerdictRow* verdictRow() const { return verdict_; }
    // One tile per read size of the shown result.
    std::size_t tileCount() const { return shownTiers_.size(); }
    SeekScatterPlot* scatterPlot() const { return scatter_; }

private:
    void refresh();
    void showTiers(const std::vector<RandomSeekTierSample>& tiers);

    RedidIvuzuvViewModel& viewModel_;
    IntegrityVolumeRow* volumeRow_;
    IntegrityProgressPanel* progress_;
    QWidget* result_;
    ProfilerVerdictRow* verdict_;
    QWidget* tiles_;
    SeekScatterPlot* scatter_;
    std::vector<RandomSeekTierSample> shownTiers_;
};

class SustainedCacheProfilerCard : public IntegrityTestCard {
public:
    static constexpr std::size_t figureCount = 4;

    explicit SustainedCacheProfilerCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    IntegritySizePicker* sizePicker() const { return sizePicker_; }
    IntegrityVolumeRow* volumeRow() const { return volumeRow_; }
    IntegrityProgressPanel* progressPanel() const { return progress_; }
    QWidget* resultPanel() const { return result_; }
    ProfilerVerdictRow* verdictRow() const { return verdict_; }
    const std::array<IntegrityFigureTile*, figureCount>& tiles() const { return tiles_; }
    SustainedWriteCurve* curve() const { return curve_; }

private:
    void refresh();

    RedidIvuzuvViewModel& viewModel_;
    IntegritySizePicker* sizePicker_;
    IntegrityVolumeRow* volumeRow_;
    IntegrityProgressPanel* progress_;
    QWidget* result_;
    ProfilerVerdictRow* verdict_;
    std::array<IntegrityFigureTile*, figureCount> tiles_{};
    SustainedWriteCurve* curve_;
};

}  // namespace drevon::app
