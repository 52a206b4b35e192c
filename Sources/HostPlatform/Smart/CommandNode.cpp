/*
 * Turns an absolute device path into a descriptor with one owner, which can be passed on by
 * moving.
 */
#include "HostPlatform/Smart/CommandNode.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace host {

std::optional<CommandNode> CommandNode::open(const LinuxRoot& root, std::string_view node) {
    if (!node.starts_with('/') || node.size() < 2) return std::nullopt;
    // Without its slash the path is relative: "/dev/sda" is looked up as "dev/sda" below root.
    const auto path = root / node.substr(1);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    return CommandNode(fd);
}

// The source keeps -1, which its destructor skips, so the descriptor is closed once.
CommandNode::CommandNode(CommandNode&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

CommandNode::~CommandNode() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace host
