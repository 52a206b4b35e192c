#pragma once
// Reads a carving sweep's windows, and reads the next window from the disk while the current one is
// examined, so that the sweep runs at the speed of the disk rather than of the disk plus the
// examination. The read-ahead is the kernel's asynchronous I/O on the source descriptor (no thread
// of our own); where that is not available, or a test has installed its own read seam, every
// window is read synchronously through RawSourceReader instead, with the same outcome.

#include <linux/aio_abi.h>

#include <cstdint>
#include <optional>

#include "PelorinCore/Engine/LargePageBuffer.hpp"

namespace pelorin {

class CarveWindowReader {
public:
    static constexpr std::int64_t windowBytes = 4'198'400;  // 4 MiB examined plus 4 KiB of look-ahead

    // Windows never reach past `end`.
    CarveWindowReader(int fd, std::int64_t blockSize, std::uint64_t end);
    // Waits for a read still in flight: the kernel must be done with the buffer before it goes.
    ~CarveWindowReader();
    CarveWindowReader(const CarveWindowReader&) = delete;
    CarveWindowReader& operator=(const CarveWindowReader&) = delete;

    // Reads the window at `position` into data(): the bytes delivered, or 0 or less when nothing
    // could be read.
    std::int64_t read(std::uint64_t position);
    const std::uint8_t* data() const { return current_->data(); }

    // Starts reading the window at `position` in the background, when it can be.
    void readAhead(std::uint64_t position);

    struct Window {
        const std::uint8_t* bytes;
        std::uint64_t offset;
        std::int64_t length;
    };
    // The window being read ahead, once it arrived; nothing when none was started or it failed.
    std::optional<Window> aheadWindow();

private:
    struct Ahead {
        std::uint64_t offset = 0;
        bool finished = false;
        std::int64_t result = 0;
    };

    std::int64_t windowLength(std::uint64_t position) const;
    bool canReadAhead(std::uint64_t position) const;
    // Waits for the read in flight, if any.
    void finishAhead();

    int fd_;
    std::int64_t blockSize_;
    std::uint64_t end_;
    std::uint64_t alignment_ = 1;  // of offsets and lengths, for descriptors that bypass the cache
    aio_context_t context_ = 0;
    bool asynchronous_ = false;
    LargePageBuffer first_;
    LargePageBuffer second_;
    LargePageBuffer* current_ = &first_;
    LargePageBuffer* aheadBuffer_ = &second_;
    std::optional<Ahead> ahead_;
    iocb request_{};
};

}  // namespace pelorin
