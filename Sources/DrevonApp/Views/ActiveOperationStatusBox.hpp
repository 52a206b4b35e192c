#pragma once
// The box shown while a long operation runs: a spinner beside its title and, when there is one, its subtitle, over
// an indeterminate progress bar, on an accent-tinted plate as wide as it is given.

#include <QString>

#include "DrevonApp/Views/SmartPlate.hpp"

namespace drevon::app {

class ActiveOperationStatusBox : public SmartPlate {
public:
    // The texts are shown as plain text; an empty subtitle is left out.
    ActiveOperationStatusBox(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
};

}  // namespace drevon::app
