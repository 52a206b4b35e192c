/*
 * Sends and receives open descriptors as control data of socket messages, and finds out which user
 * is at the other end. sendDescriptor is sendWithDescriptors with one byte and one descriptor, the
 * form receivePassedDescriptor expects. Sending leaves the sender's descriptor open, and the
 * receiver owns the new one it gets.
 */
#include "HostPlatform/Authopen/DescriptorPassing.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace host {

ssize_t sendWithDescriptors(int socket, std::string_view bytes, std::span<const int> fds) {
    iovec payload{const_cast<char*>(bytes.data()), bytes.size()};
    msghdr message{};
    message.msg_iov = &payload;
    message.msg_iovlen = 1;
    // Whole headers, so the control buffer is aligned as a header needs.
    std::vector<cmsghdr> control((CMSG_SPACE(fds.size_bytes()) + sizeof(cmsghdr) - 1) / sizeof(cmsghdr));
    if (!fds.empty()) {
        message.msg_control = control.data();
        // CMSG_SPACE counts the padding after the data and CMSG_LEN does not: for one descriptor
        // on a 64-bit machine they are 24 and 20, while the vector holds two headers, 32 bytes.
        message.msg_controllen = CMSG_SPACE(fds.size_bytes());
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(fds.size_bytes());
        std::memcpy(CMSG_DATA(header), fds.data(), fds.size_bytes());
    }
    ssize_t sent = 0;
    do {
        // MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a SIGPIPE that could end the
        // process.
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

std::optional<uid_t> localSocketPeerUid(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return std::nullopt;
    int domain = 0;
    socklen_t domainLength = sizeof domain;
    if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &domainLength) != 0 || domain != AF_UNIX) return std::nullopt;
    ucred peer{};
    socklen_t peerLength = sizeof peer;
    // The kernel gives the credentials recorded when the connection was made; a socket without a
    // peer shows pid 0.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) != 0 || peer.pid == 0) return std::nullopt;
    return peer.uid;
}

bool sendDescriptor(int socket, int fd) {
    // The length is given because a bare "\0" would make an empty view, and a stream socket needs
    // at least one real byte to carry a descriptor.
    return sendWithDescriptors(socket, std::string_view("\0", 1), std::span(&fd, 1)) == 1;
}

std::optional<int> receivePassedDescriptor(int socket) {
    char payload[64];
    iovec buffer{payload, sizeof payload};
    // Room for several descriptors, so a sender that passes extras has them arrive here to be closed.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 8)]{};
    msghdr message{};
    message.msg_iov = &buffer;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received = 0;
    do {
        // Close-on-exec is set as the descriptors arrive, leaving no moment in which another
        // thread's exec could inherit them.
        received = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    } while (received < 0 && errno == EINTR);
    if (received < 0) return std::nullopt;

    std::vector<int> descriptors;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
        // The header's own length is taken off first: 28 bytes less 16 leave 12, which is three
        // descriptors.
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof fd);
            descriptors.push_back(fd);
        }
    }
    if ((message.msg_flags & MSG_CTRUNC) == 0 && descriptors.size() == 1) return descriptors.front();
    for (const int fd : descriptors) ::close(fd);
    return std::nullopt;
}

}  // namespace host
