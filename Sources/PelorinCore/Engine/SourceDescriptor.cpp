#include "PelorinCore/Engine/SourceDescriptor.hpp"

#include <unistd.h>

#include "PelorinCore/Engine/RawAccessHost.hpp"

namespace pelorin {

SourceDescriptor::SourceDescriptor(const std::string& path, std::optional<int> given) {
    if (given && *given >= 0) {
        fd_ = *given;
        return;
    }
    fd_ = RawAccessHost::current().openReadOnly(path);
    owned_ = fd_ >= 0;
}

SourceDescriptor::~SourceDescriptor() {
    if (owned_) ::close(fd_);
}

}  // namespace pelorin
