#pragma once
// The hero header's health ring: a faint track in the grade colour and, with a score, an arc from the top
// clockwise to the score over the score and "HEALTH"; without one a question-mark drive and "SAT".

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace drevon::app {

class HealthRingView : public QWidget {
public:
    HealthRingView(std::optional<std::int64_t> score, QColor gradeColor, QString healthCaption,
                   QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<std::int64_t> score_;
    QColor gradeColor_;
    QString healthCaption_;
};

}  // namespace drevon::app
