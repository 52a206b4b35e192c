#include "PelorinCore/Engine/SourceDescriptor.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace pelorin {

SourceDescriptor::SourceDescriptor(const std::string& path, std::optional<int> given) {
    if (given && *given >= 0) {
        fd_ = *given;
        return;
    }
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    owned_ = fd_ >= 0;
}

SourceDescriptor::~SourceDescriptor() {
    if (owned_) ::close(fd_);
}

}  // namespace pelorin
