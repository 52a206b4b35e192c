#pragma once
// One critical-warning flag as a pill: a dot and its text, red while the flag is raised and in the accent while
// it is clear.

#include "DrevonApp/Views/SmartPlate.hpp"

#include <string>

namespace drevon::app {

class FlagPill : public SmartPlate {
public:
    FlagPill(const std::string& label, bool isAlert, QWidget* parent = nullptr);

    bool isAlert() const { return isAlert_; }

private:
    bool isAlert_;
};

}  // namespace drevon::app
