#pragma once
// The tool the advice to clone a failing drive names. The rescue application only where it is installed: advice
// to use a program this machine does not have leaves the user with nothing to do. Elsewhere GNU ddrescue, which
// every distribution packages, fed with the mapfile a surface scan exports, so it reads the good areas first.

#include <string>

namespace drevon {

struct RescueCloneTool {
    std::string en;  // completes "clone read-only …": "with Pelorin"
    std::string tr;  // completes "… salt-okunur klonlayın": "Pelorin ile"
};

RescueCloneTool rescueCloneTool();

}  // namespace drevon
