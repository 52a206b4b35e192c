#pragma once
// The descriptor a raw parser reads: the caller's own, which it leaves open, or one it opened itself
// read-only, as every raw reader opens its source, and closes when done.

#include <optional>
#include <string>

namespace pelorin {

class SourceDescriptor {
public:
    // Uses `given` when it is present and not negative; otherwise opens `path`.
    SourceDescriptor(const std::string& path, std::optional<int> given);
    ~SourceDescriptor();
    SourceDescriptor(const SourceDescriptor&) = delete;
    SourceDescriptor& operator=(const SourceDescriptor&) = delete;

    // -1 when the path could not be opened.
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    bool owned_ = false;
};

}  // namespace pelorin
