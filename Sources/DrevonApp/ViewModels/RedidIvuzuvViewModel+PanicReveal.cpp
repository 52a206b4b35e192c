// Showing a storage panic report that a scan found, through the desktop's file manager.
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"

namespace drevon::app {

void RedidIvuzuvViewModel::revealStoragePanicReport(const StoragePanicEvent& event) {
    services_.desktop->revealFile(event.filePath);
}

}  // namespace drevon::app
