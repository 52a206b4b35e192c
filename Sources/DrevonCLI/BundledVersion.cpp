// The version `drevon --version` shows: that of the application the tool is installed in, found from
// the path the tool was started by, so a link to it elsewhere still names its own application.

#include <filesystem>
#include <system_error>

#include "DrevonCLI/DrevonCLI.hpp"
#include "HostPlatform/Bundle.hpp"
#include "HostPlatform/PropertyList.hpp"
#include "VyraKit/System/VyraAppVersion.hpp"

namespace drevon::cli {
namespace {

namespace fs = std::filesystem;

// <application>/Contents/Info.plist for <application>/Contents/MacOS/<tool>.
fs::path infoPlistBeside(const std::string& programPath) {
    std::error_code error;
    fs::path path = fs::absolute(programPath, error);
    if (error) path = programPath;
    if (auto resolved = fs::weakly_canonical(path, error); !error) path = std::move(resolved);
    return path.parent_path().parent_path() / "Info.plist";
}

}  // namespace

std::string DrevonCLI::resolveBundledVersion(const std::string& programPath) {
    if (const auto plist = host::readPropertyListFile(infoPlistBeside(programPath))) {
        if (const auto* info = plist->dict()) {
            const auto version = info->string("CFBundleShortVersionString");
            const auto build = info->string("CFBundleVersion");
            if (version && build) return "v" + *version + " (" + *build + ")";
        }
    }
    return vyra::VyraAppVersion::current(host::Bundle::main(), "1.0.0", "100").detailedDisplay();
}

}  // namespace drevon::cli
