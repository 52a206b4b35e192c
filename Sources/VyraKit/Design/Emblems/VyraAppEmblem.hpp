#pragma once
// A square view of an application's emblem: the renderer's image at scale 2, fitted into size × size points and
// centred. As a template it is tinted with the widget's foreground colour.

#include <QWidget>

#include "VyraKit/Design/VyraAppIdentity.hpp"

namespace vyra {

class VyraAppEmblem : public QWidget {
public:
    VyraAppEmblem(VyraAppIdentity app, double size, bool asTemplate, QWidget* parent = nullptr);

    VyraAppIdentity app() const { return app_; }
    double size() const { return size_; }
    bool asTemplate() const { return asTemplate_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VyraAppIdentity app_;
    double size_;
    bool asTemplate_;
};

}  // namespace vyra
