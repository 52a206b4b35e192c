/*
 * Copies a recorded machine's folder, then rewrites the .plist and .json files of the copy in
 * place so that they name another mount point. Files of other kinds are copied unchanged.
 */
#include "Support/MachineCopy.hpp"

#include <fstream>
#include <sstream>

#include "Support/BundleProgram.hpp"

namespace testsupport {

namespace fs = std::filesystem;

namespace {

void replaceIn(const fs::path& file, const std::string& from, const std::string& to) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    std::string text = content.str();
    bool changed = false;
    // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
    // again: /mnt becomes /mnt/x once. `from` must not be empty, as it would match at every step
    // and the loop would not end.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
        changed = true;
    }
    // Files without a match are left alone.
    if (changed) std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

fs::path copyMachineWithMountPoint(const std::string& name, const std::string& recordedMountPoint,
                                   const fs::path& mountPoint, const fs::path& destination) {
    fs::copy(machineFolder(name), destination, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(destination)) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".plist" || extension == ".json")) {
            replaceIn(entry.path(), recordedMountPoint, mountPoint.string());
        }
    }
    return destination;
}

}  // namespace testsupport
