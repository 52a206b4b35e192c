#pragma once
// Confirmation as a modal Qt question. Used on the main thread of a QApplication.

#include "DrevonApp/App/UserConfirmation.hpp"

namespace drevon::app {

class QtUserConfirmation final : public UserConfirmation {
public:
    bool confirm(const std::string& message, const std::string& acceptLabel, const std::string& cancelLabel) override;
};

}  // namespace drevon::app
