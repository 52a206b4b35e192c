#pragma once
// What the studio window shows while a file is dragged over it: a dashed accent frame 10 points inside the window
// with the hint to drop a disk image or folder. It never takes a click.

#include <QWidget>

#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

class StudioDropHighlight : public QWidget {
public:
    explicit StudioDropHighlight(QWidget* parent = nullptr);

    void setLanguage(vyra::VyraLanguage language);
    QString hint() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    vyra::VyraLanguage language_ = vyra::VyraLanguage::en;
};

}  // namespace drevon::app
