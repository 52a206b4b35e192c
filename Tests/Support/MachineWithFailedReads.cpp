/*
 * Copies a recorded machine, deletes its log/refused entry and writes a log/show.txt of five
 * kernel entries: four READ errors and one WRITE timeout.
 */
#include "Support/MachineWithFailedReads.hpp"

#include <string>

#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"

namespace testsupport {

std::filesystem::path machineWithFailedReads(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const auto machine = folder / "machine";
    fs::copy(machineFolder("linux-vm-nothing-read"), machine, fs::copy_options::recursive);
    fs::remove(machine / "log" / "refused");
    std::string listing =
        "Filtering the log data using \"storage\"\nTimestamp               Ty Process[PID:TID]\n";
    for (int read = 0; read < 4; ++read) {
        // The index gives each entry its own minute and sector: read 0 is 21:40 at sector 2048,
        // read 3 is 21:43 at sector 2072. It fills a single digit of the minute, so it must stay
        // below 10.
        listing += "2026-12-16 21:4" + std::to_string(read) +
                   ":01.114 E  kernel[0:0] I/O error, dev vda (disk0), sector " + std::to_string(2048 + read * 8) +
                   " op 0x0:(READ) flags 0x0 phys_seg 1 prio class 2\n";
    }
    // Differs in both error text and operation, so a count that took it for a failed read would
    // give five.
    listing += "2026-12-16 21:50:00.000 E  kernel[0:0] timeout error, dev vda (disk0), sector 9000 op 0x1:(WRITE) "
               "flags 0x0 phys_seg 1 prio class 2\n";
    writeFile(machine / "log" / "show.txt", listing);
    return machine;
}

}  // namespace testsupport
