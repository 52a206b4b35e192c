/*
 * Wraps the given entries in a plist header and dictionary, writes them as Info.plist and loads
 * the folder around it, throwing when no bundle results.
 */
#include "Support/TestBundle.hpp"

#include <stdexcept>

namespace testsupport {

host::Bundle bundleWithInfo(const TempDir& dir, const std::string& entries) {
    writeFile(dir / "Test.app/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + entries +
                  "</dict>\n</plist>\n");
    auto bundle = host::Bundle::at(dir / "Test.app");
    if (!bundle) throw std::runtime_error("test bundle did not load");
    return *bundle;
}

}  // namespace testsupport
