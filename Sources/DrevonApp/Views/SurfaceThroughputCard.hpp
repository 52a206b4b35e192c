#pragma once
// The throughput card's content: its header with the peak and average speeds over the read speed drawn from
// the outer to the inner zone of the scanned range, an accent line over a fading area.

#include <QWidget>

#include <vector>

#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

class QLabel;

namespace drevon::app {

class SmartSymbolView;

class SurfaceThroughputCurve : public QWidget {
public:
    static constexpr int canvasHeight = 110;
    static constexpr int padding = 8;

    explicit SurfaceThroughputCurve(QWidget* parent = nullptr);
    // `note` is drawn where no curve can be.
    void setCurve(const std::vector<double>& curveMBps, const QString& note);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> curve_;
    QString note_;
};

class SurfaceThroughputCard : public QWidget {
public:
    explicit SurfaceThroughputCard(QWidget* parent = nullptr);

    void showSummary(const SurfaceScanSummary& summary, vyra::VyraLanguage language);

private:
    QLabel* title_;
    QLabel* figures_;
    SurfaceThroughputCurve* curve_;
};

}  // namespace drevon::app
