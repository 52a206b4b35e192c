// The surface map's inspected block, handed to the desktop.
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"

namespace drevon::app {

void RedidIvuzuvViewModel::revealInspectedSurfaceFile() {
    const auto sample = inspectedSurfaceSample();
    if (!sample || !sample->filePath || sample->filePath->empty()) return;
    services_.desktop->revealFile(*sample->filePath);
}

}  // namespace drevon::app
