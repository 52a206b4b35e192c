#pragma once
// The reads of a device's records made by a process of their own. A read past the kernel's cache waits for the
// medium and cannot be interrupted: a medium that never answers would hold the verification for ever. Here only the
// reader waits. Each read is waited on for a time by its length (far more than a slow medium takes); once one is not
// answered in it, the reader is let go (it ends when the medium answers, or never) and that read and every one after
// it fail, the medium having given no answer.

#include <optional>
#include <string>

#include "HostPlatform/DiskUtility/DeviceRangeReads.hpp"

namespace host {

class ReaderProcess {
public:
    // Reads the device or image at `path`; the process starts at the first read.
    explicit ReaderProcess(std::string path);
    ~ReaderProcess();
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;

    // As the functions of DeviceRangeReads.hpp; firstFailedRead reads the whole range. Where no process can be
    // started the reads are made here.
    std::optional<RangeBytes> bytesOf(DeviceByteRange range);
    std::optional<std::string> firstFailedRead(DeviceByteRange range);

private:
    struct Answer {
        bool opened = false;  // none of the rest when the device could not be opened
        bool failed = false;
        std::string text;  // the bytes read, or the failure
    };
    void start();
    // None when no answer came in time (or any more).
    std::optional<Answer> ask(char kind, DeviceByteRange range);

    std::string path_;
    bool started_ = false;
    int socket_ = -1;  // requests to the reader, and its answers
    bool stalled_ = false;
};

}  // namespace host
