#pragma once
// The small capsule that shows an application's version: "v1.4.2", or "v1.4.2 (100)" with the build.

#include <QWidget>

#include "VyraKit/System/VyraAppVersion.hpp"

namespace vyra {

class VyraVersionBadge : public QWidget {
public:
    VyraVersionBadge(VyraAppVersion version, bool showBuild, QWidget* parent = nullptr);

    QString text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VyraAppVersion version_;
    bool showBuild_;
};

}  // namespace vyra
