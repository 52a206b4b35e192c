#pragma once
// Links come from anyone: a scan target named by one must be a file, a folder or an image file that exists, and
// never a device node.

#include <string>

namespace drevon::app {

bool isAcceptableLinkedScanTarget(const std::string& path);

}  // namespace drevon::app
