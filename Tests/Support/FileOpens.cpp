/*
 * Counts opens through an inotify descriptor: the constructor places a watch on each folder, and
 * take drains the queued events, turning watch numbers back into paths. Reading consumes the
 * events, so a later call does not count them again.
 */
#include "Support/FileOpens.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

FileOpens::FileOpens(const std::vector<std::filesystem::path>& folders)
    : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("inotify_init1 failed");
    for (const auto& folder : folders) {
        const int watch = ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
        if (watch < 0) throw std::runtime_error("cannot watch " + folder.string());
        folders_[watch] = folder;
    }
}

FileOpens::~FileOpens() { ::close(fd_); }

std::map<std::filesystem::path, int> FileOpens::take() {
    std::map<std::filesystem::path, int> opens;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const auto length = ::read(fd_, buffer, sizeof buffer);
        // The descriptor is non-blocking, so an empty queue gives -1 and ends the loop instead of
        // waiting.
        if (length <= 0) break;
        for (const char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (const auto folder = folders_.find(event->wd); folder != folders_.end()) {
                // An event carries a name when an entry inside the folder was opened; a length of
                // 0 means the folder itself.
                ++opens[event->len > 0 ? folder->second / event->name : folder->second];
            }
            // Records differ in size: len counts the name together with its padding.
            at += sizeof(inotify_event) + event->len;
        }
    }
    return opens;
}

}  // namespace testsupport
