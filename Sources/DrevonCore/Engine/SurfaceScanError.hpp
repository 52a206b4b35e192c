#pragma once
// Why a surface scan, or a map of its results, could not be produced.

#include <exception>
#include <string>

#include "VyraKit/Localization/BilingualCaseError.hpp"

namespace drevon {

class SurfaceScanError : public std::exception {
public:
    enum class Kind {
        emptyOrUnreadableSource,
        noReadableFilesFound,
        // A file scan's offsets lie inside files, so it cannot be drawn as a device map.
        mapNeedsRawScan,
    };

    static SurfaceScanError emptyOrUnreadableSource(std::string path) { return {Kind::emptyOrUnreadableSource, std::move(path)}; }
    static SurfaceScanError noReadableFilesFound(std::string rootPath) { return {Kind::noReadableFilesFound, std::move(rootPath)}; }
    static SurfaceScanError mapNeedsRawScan(std::string path) { return {Kind::mapNeedsRawScan, std::move(path)}; }

    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }

    // In the interface language in effect, built when asked.
    std::string localizedDescription() const;
    // In both languages, for a screen that shows it in its own.
    vyra::BilingualText description() const;
    // English, for logs.
    const char* what() const noexcept override { return english_.c_str(); }

    bool operator==(const SurfaceScanError& other) const { return kind_ == other.kind_ && path_ == other.path_; }

private:
    SurfaceScanError(Kind kind, std::string path);
    Kind kind_;
    std::string path_;
    std::string english_;
};

}  // namespace drevon
