#include "PelorinCore/Engine/SourceDescriptor.hpp"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "PelorinCore/Engine/RawAccessHost.hpp"

namespace pelorin {

int openSourceReadOnly(const std::string& path) {
    std::error_code error;
    const auto target = std::filesystem::canonical(path, error);
    // A path that leads nowhere is opened as it stands, so the open's own error is the one reported.
    return RawAccessHost::current().openReadOnly(error ? path : target.string());
}

SourceDescriptor::SourceDescriptor(const std::string& path, std::optional<int> given) {
    if (given && *given >= 0) {
        fd_ = *given;
        return;
    }
    fd_ = openSourceReadOnly(path);
    owned_ = fd_ >= 0;
}

SourceDescriptor::~SourceDescriptor() {
    if (owned_) ::close(fd_);
}

}  // namespace pelorin
