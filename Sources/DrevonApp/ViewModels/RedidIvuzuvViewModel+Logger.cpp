// The application log, shared with the settings tab's log view.
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"

namespace drevon::app {

std::shared_ptr<vyra::VyraAppLogger> RedidIvuzuvViewModel::logger() const { return services_.logger; }

}  // namespace drevon::app
