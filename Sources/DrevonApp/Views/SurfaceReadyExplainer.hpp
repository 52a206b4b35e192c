#pragma once
// The card content shown on the surface tab before any scan: a map symbol, what the tab is ready to do and how
// the speed tiers differ.

#include <QWidget>

#include "VyraKit/Localization/VyraLanguage.hpp"

class QLabel;

namespace drevon::app {

class SurfaceReadyExplainer : public QWidget {
public:
    explicit SurfaceReadyExplainer(QWidget* parent = nullptr);

    void setLanguage(vyra::VyraLanguage language);

private:
    QLabel* title_;
    QLabel* body_;
};

}  // namespace drevon::app
