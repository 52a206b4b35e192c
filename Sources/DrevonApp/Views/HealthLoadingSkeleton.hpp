#pragma once
// The placeholder of the health overview while the first refresh runs: the outline of the hero header and four
// tiles in grey bars, without any text.

#include <QWidget>

namespace drevon::app {

class HealthLoadingSkeleton : public QWidget {
public:
    explicit HealthLoadingSkeleton(QWidget* parent = nullptr);
};

}  // namespace drevon::app
