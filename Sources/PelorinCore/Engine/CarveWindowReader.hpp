#pragma once
// Reads a carving sweep's windows, and reads the next windows from the disk while the current one
// is examined, so that the sweep runs at the speed of the disk rather than of the disk plus the
// examination. The read-ahead is the kernel's asynchronous I/O on the source descriptor (no thread
// of our own); where that is not available, or a test has installed its own read seam, every
// window is read synchronously through RawSourceReader instead, with the same outcome.

#include <linux/aio_abi.h>

#include <array>
#include <cstdint>
#include <optional>

#include "PelorinCore/Engine/LargePageBuffer.hpp"

namespace pelorin {

class CarveWindowReader {
public:
    static constexpr std::int64_t windowStep = 4'194'304;           // how far the sweep moves after a full window
    static constexpr std::int64_t windowBytes = windowStep + 4096;  // with look-ahead across the step

    // Windows never reach past `end`.
    CarveWindowReader(int fd, std::int64_t blockSize, std::uint64_t end);
    // Waits for the reads still in flight: the kernel must be done with the buffers before they go.
    ~CarveWindowReader();
    CarveWindowReader(const CarveWindowReader&) = delete;
    CarveWindowReader& operator=(const CarveWindowReader&) = delete;

    // Reads the window at `position` into data(): the bytes delivered, or 0 or less when nothing
    // could be read.
    std::int64_t read(std::uint64_t position);
    // Reads only the first `count` bytes of the window at `position`, synchronously.
    std::int64_t readPrefix(std::uint64_t position, std::int64_t count);
    const std::uint8_t* data() const { return current_->buffer.data(); }

    // Starts reading the window at `position`, and the one after it, in the background when they can be.
    void readAhead(std::uint64_t position);

    struct Window {
        const std::uint8_t* bytes;
        std::uint64_t offset;
        std::int64_t length;
    };
    // A window read ahead that holds the byte at `offset`, once it arrived; nothing when none does.
    std::optional<Window> aheadWindowHolding(std::uint64_t offset);

private:
    struct Slot {
        Slot();
        LargePageBuffer buffer;
        iocb request{};
        std::optional<std::uint64_t> offset;  // of the window the buffer holds or is receiving
        bool inFlight = false;
        std::int64_t result = 0;
    };
    static constexpr std::size_t slotCount = 3;  // the window examined and two read ahead

    std::int64_t windowLength(std::uint64_t position) const;
    Slot* slotReading(std::uint64_t position);
    Slot* freeSlot(std::uint64_t position);
    void submit(Slot& slot, std::uint64_t position);
    // Waits until the slot's read is done; other reads that finish meanwhile are noted too.
    void await(Slot& slot);
    // Waits for every read in flight and forgets every window read ahead.
    void abandonReadAhead();

    int fd_;
    std::int64_t blockSize_;
    std::uint64_t end_;
    std::uint64_t alignment_ = 1;  // of offsets and lengths, for descriptors that bypass the cache
    aio_context_t context_ = 0;
    bool asynchronous_ = false;
    std::array<Slot, slotCount> slots_;
    Slot* current_ = &slots_[0];
};

}  // namespace pelorin
