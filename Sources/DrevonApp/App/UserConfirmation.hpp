#pragma once
// Asks the user to confirm a step the studio will not take on its own. The program shows a modal question;
// tests answer as they were told.

#include <string>

namespace drevon::app {

class UserConfirmation {
public:
    virtual ~UserConfirmation() = default;

    // Runs modally; true only when the user chose the `acceptLabel` button.
    virtual bool confirm(const std::string& message, const std::string& acceptLabel,
                         const std::string& cancelLabel) = 0;
};

}  // namespace drevon::app
