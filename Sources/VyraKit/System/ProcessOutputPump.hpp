#pragma once

#include <exception>
#include <functional>
#include <span>
#include <string>
#include <thread>

#include "VyraKit/System/BoundedBuffer.hpp"
#include "HostPlatform/FileDescriptor.hpp"

namespace vyra {

// Drains a child's two output pipes on a background thread while the child runs, so a chatty tool
// never blocks on a full pipe. Each chunk is captured and, when it is valid UTF-8 on its own,
// streamed to the callback (on the background thread).
class ProcessOutputPump {
public:
    using OutputHandler = std::function<void(const std::string&)>;

    ProcessOutputPump(int stdoutDescriptor, int stderrDescriptor, BoundedBuffer& buffer, OutputHandler onOutput);
    ProcessOutputPump(const ProcessOutputPump&) = delete;
    ProcessOutputPump& operator=(const ProcessOutputPump&) = delete;
    ~ProcessOutputPump();

    // Called once the child has exited: stops the background reading, then takes what the pipes
    // hold now without waiting for their end (a grandchild may keep them open). The rest of
    // standard output is streamed, the rest of standard error only captured. Rethrows a failure
    // of the callback.
    void finish();

private:
    struct Stream {
        int descriptor;
        bool isStdout;
        bool open;
    };

    void readLoop();
    void readOnce(Stream& stream);
    std::vector<std::uint8_t> readAvailable(Stream& stream);
    void deliver(const Stream& stream, std::span<const std::uint8_t> chunk);
    void stream(std::span<const std::uint8_t> chunk);
    void stopReader();

    BoundedBuffer& buffer_;
    OutputHandler onOutput_;
    Stream out_;
    Stream err_;
    host::FileDescriptor wakeRead_;
    host::FileDescriptor wakeWrite_;
    std::exception_ptr callbackFailure_;
    std::thread reader_;
};

}  // namespace vyra
