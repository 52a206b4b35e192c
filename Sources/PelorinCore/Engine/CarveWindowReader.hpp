#pragma once
// Reads a carving sweep's windows, and reads the next windows from the disk while the current one
// is examined, so that the sweep runs at the speed of the disk rather than of the disk plus the
// examination. The read-ahead is the kernel's asynchronous I/O on the source descriptor (no thread
// of our own); where that is not available, or a test has installed its own read seam, every
// window is read synchronously through RawSourceReader instead, with the same outcome.
// Reads ahead of the sweep (a raw photo's sensor data searched for the file written over them) are
// made a whole window at a time into the windows the sweep reads next, so that the sweep finds
// them there rather than reading those bytes again.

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
    // Reads up to `count` bytes that follow the first `have` bytes of the window in data(), for the
    // signatures at its end to look at, synchronously: the bytes delivered, 0 where none could be.
    std::int64_t extend(std::int64_t have, std::int64_t count);

    // Starts reading the window at `position`, and the one after it, in the background when they can be.
    void readAhead(std::uint64_t position);

    struct Window {
        const std::uint8_t* bytes;
        std::uint64_t offset;
        std::int64_t length;
    };
    // A window ahead of the current one that holds the byte at `offset`, once it arrived: read
    // now, with the windows before it, where none was and it lies within reach of the read-ahead.
    // Nothing when it lies beyond, or cannot be read.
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
    // The window examined and eight read ahead: the sensor data of a raw photo of up to 32 MiB
    // that begins in the window examined.
    static constexpr std::size_t slotCount = 9;

    std::int64_t windowLength(std::uint64_t position) const;
    Slot* slotReading(std::uint64_t position);
    Slot* freeSlot(std::uint64_t position);
    void submit(Slot& slot, std::uint64_t position);
    // Reads the window at `position` into the slot, without the read-ahead.
    void readNow(Slot& slot, std::uint64_t position);
    // The slot of the window ahead that holds `offset`, the reads up to it started where they
    // were not; null when it lies beyond reach.
    Slot* fetchAhead(std::uint64_t offset);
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
