// tmutil: "tmutil listlocalsnapshots <path>". Linux keeps no local snapshots of this kind, so the
// listing is empty; a simulated machine prints its recorded listing (tmutil/listlocalsnapshots.txt).

#include <string>
#include <vector>

#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/StandInOutput.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() != 2 || arguments[0] != "listlocalsnapshots" || arguments[1].empty()) {
        return host::printToolAnswer({"", "Usage: tmutil listlocalsnapshots <mount_point>\n", 1});
    }
    const auto machine = host::simulatedMachineRoot();
    if (!machine) return host::printToolAnswer({"", "", 0});
    try {
        const auto listing = host::readFileIfExists(*machine / "tmutil" / "listlocalsnapshots.txt");
        return host::printToolAnswer({listing.value_or(""), "", 0});
    } catch (const std::exception& e) {
        return host::printToolAnswer({"", std::string("tmutil: ") + e.what() + "\n", 1});
    }
}
