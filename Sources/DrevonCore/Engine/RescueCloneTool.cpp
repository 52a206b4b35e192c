#include "DrevonCore/Engine/RescueCloneTool.hpp"

#include "VyraKit/System/VyraSuiteApp.hpp"

namespace drevon {

RescueCloneTool rescueCloneTool() {
    if (vyra::isInstalled(vyra::VyraSuiteApp::pelorin)) return {"with Pelorin", "Pelorin ile"};
    return {"with GNU ddrescue, fed with the mapfile of a surface scan (drevon scan <disk> --mapfile-out disk.map)",
            "GNU ddrescue ile, bir yüzey taramasının haritasını vererek (drevon scan <disk> --mapfile-out disk.map)"};
}

}  // namespace drevon
