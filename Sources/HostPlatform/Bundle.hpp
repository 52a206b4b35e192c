#pragma once
// The application bundle: a folder "<Name>.app" with Contents/Info.plist, Contents/MacOS (the programs) and
// Contents/Resources.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/PropertyList.hpp"

namespace host {

class Bundle {
public:
    // The bundle that holds the running program; absent when the program runs outside one (test programs, a
    // copied binary). Found once, from /proc/self/exe.
    static const std::optional<Bundle>& main();

    // The bundle at `folder`; absent when it has no Contents/Info.plist holding a dictionary.
    static std::optional<Bundle> at(const std::filesystem::path& folder);

    // The innermost folder above `executable` whose name ends in ".app" and that is a bundle.
    static std::optional<Bundle> containing(const std::filesystem::path& executable);

    const std::filesystem::path& bundlePath() const { return path_; }
    std::filesystem::path executableFolder() const { return path_ / "Contents" / "MacOS"; }
    std::filesystem::path resourcesFolder() const { return path_ / "Contents" / "Resources"; }

    const PlistDictionary& infoDictionary() const { return info_; }
    std::optional<std::string> infoString(std::string_view key) const { return info_.string(key); }
    std::optional<std::int64_t> infoInteger(std::string_view key) const { return info_.integer(key); }
    std::optional<bool> infoBoolean(std::string_view key) const { return info_.boolean(key); }
    std::optional<std::string> bundleIdentifier() const { return info_.string("CFBundleIdentifier"); }

private:
    Bundle(std::filesystem::path path, PlistDictionary info) : path_(std::move(path)), info_(std::move(info)) {}

    std::filesystem::path path_;
    PlistDictionary info_;
};

}  // namespace host
