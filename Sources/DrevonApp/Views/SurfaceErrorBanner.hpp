#pragma once
// The banner under the surface controls naming what went wrong: a warning symbol and the message, wrapped, on
// an orange-tinted plate.

#include <string>

#include "DrevonApp/Views/SmartPlate.hpp"

class QLabel;

namespace drevon::app {

class SurfaceErrorBanner : public SmartPlate {
public:
    explicit SurfaceErrorBanner(QWidget* parent = nullptr);

    void setMessage(const std::string& message);
    QString message() const;

private:
    QLabel* message_;
};

}  // namespace drevon::app
