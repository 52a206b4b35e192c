/*
 * Keeps a ring of window buffers, one being examined and the others filled ahead of it by kernel
 * asynchronous reads or, failing that, synchronous ones. A slot's offset says which window it
 * holds or awaits, and its result may be used only once the read is no longer in flight. The
 * sweep's `read` adopts a slot that was filled ahead by making it the current one, so no bytes are
 * copied. A read that cannot use one drops everything read ahead and fills the current slot
 * directly.
 */
#include "PelorinCore/Engine/CarveWindowReader.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "PelorinCore/Engine/RawReadSeam.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin {
namespace {

// A full window is 4,198,400 bytes and rounds up to 65 of these blocks, 4,259,840 bytes. The
// 61,440 bytes left over are the room `extend` has after a full window.
constexpr std::size_t largestBlock = 65'536;
// A window rounded up to whole blocks of any size still fits.
constexpr std::size_t bufferBytes = (CarveWindowReader::windowBytes + largestBlock - 1) / largestBlock * largestBlock;
constexpr std::uint64_t pageAlignment = 4096;

// When the flags cannot be read, the descriptor counts as one that goes through the cache, and no
// alignment is asked for.
bool bypassesCache(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_DIRECT) != 0;
}

}  // namespace

CarveWindowReader::Slot::Slot() : buffer(bufferBytes) {}

CarveWindowReader::CarveWindowReader(int fd, std::int64_t blockSize, std::uint64_t end)
    : fd_(fd), blockSize_(blockSize), end_(end) {
    // A seam of a test decides what every read returns, so reads then go through it alone.
    if (&RawReadSeam::current() != &RawReadSeam::system()) return;
    if (bypassesCache(fd)) alignment_ = std::max<std::uint64_t>(pageAlignment, blockSize > 0 ? blockSize : 0);
    asynchronous_ = ::syscall(SYS_io_setup, slotCount, &context_) == 0;
}

// The reads are waited for first. Waiting can itself destroy the context and clear
// `asynchronous_`, which keeps it from being destroyed twice.
CarveWindowReader::~CarveWindowReader() {
    abandonReadAhead();
    if (asynchronous_) ::syscall(SYS_io_destroy, context_);
}

// `position` must not lie past `end_`, or the unsigned difference wraps around. With an end of
// 5,000,000, the window at 4,194,304 is 805,696 bytes long.
std::int64_t CarveWindowReader::windowLength(std::uint64_t position) const {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(end_ - position, windowBytes));
}

CarveWindowReader::Slot* CarveWindowReader::slotReading(std::uint64_t position) {
    for (auto& slot : slots_) {
        if (&slot != current_ && slot.offset == position) return &slot;
    }
    return nullptr;
}

// Neither the window examined nor one still ahead of `position`.
CarveWindowReader::Slot* CarveWindowReader::freeSlot(std::uint64_t position) {
    // A slot in flight is never handed out, as the kernel may still be writing to its buffer.
    for (auto& slot : slots_) {
        if (&slot != current_ && !slot.inFlight && (!slot.offset || *slot.offset < position)) return &slot;
    }
    return nullptr;
}

std::int64_t CarveWindowReader::read(std::uint64_t position) {
    const std::int64_t count = windowLength(position);
    if (Slot* ahead = slotReading(position)) {
        await(*ahead);
        if (ahead->result > 0) {
            // The slot examined until now stops being the current one, so `freeSlot` can hand it
            // out for a later window.
            current_ = ahead;
            // An aligned read may bring more bytes than the window has, so the result is cut to
            // the window's length.
            return std::min(ahead->result, count);
        }
        // A failed read-ahead is read once more the ordinary way, which reports the failure.
    }
    return readPrefix(position, count);
}

// Reuses the current slot, so what `data()` pointed to is overwritten, and windows handed out by
// `aheadWindowHolding` must no longer be used.
std::int64_t CarveWindowReader::readPrefix(std::uint64_t position, std::int64_t count) {
    abandonReadAhead();
    current_->offset = position;
    return RawSourceReader::preadAligned(fd_, current_->buffer.data(), std::min(count, windowLength(position)),
                                         position, blockSize_);
}

std::int64_t CarveWindowReader::extend(std::int64_t have, std::int64_t count) {
    if (!current_->offset || have < 0) return 0;
    const std::uint64_t at = *current_->offset + static_cast<std::uint64_t>(have);
    if (at >= end_ || static_cast<std::size_t>(have) >= bufferBytes) return 0;
    // Bounded by the request, the end of the source and the space left in the buffer, whichever is
    // smallest.
    const auto wanted = static_cast<std::int64_t>(
        std::min<std::uint64_t>({static_cast<std::uint64_t>(count), end_ - at, bufferBytes - static_cast<std::size_t>(have)}));
    const std::int64_t n =
        RawSourceReader::preadAligned(fd_, current_->buffer.data() + have, wanted, at, blockSize_);
    return std::max<std::int64_t>(n, 0);
}

void CarveWindowReader::readAhead(std::uint64_t position) {
    if (!asynchronous_) return;
    // Covers eight windows, from `position` to `position` plus seven steps. Those already held or
    // on their way are skipped, so calling this for each window usually starts just the reads that
    // are new.
    for (std::size_t k = 0; k + 1 < slotCount; ++k) {
        const std::uint64_t next = position + k * static_cast<std::uint64_t>(windowStep);
        if (next >= end_ || next % alignment_ != 0) return;
        if (slotReading(next) != nullptr) continue;
        Slot* slot = freeSlot(position);
        if (slot == nullptr) return;
        submit(*slot, next);
    }
}

void CarveWindowReader::submit(Slot& slot, std::uint64_t position) {
    const auto count = static_cast<std::uint64_t>(windowLength(position));
    slot.request = iocb{};
    slot.request.aio_data = reinterpret_cast<std::uint64_t>(&slot);
    slot.request.aio_fildes = static_cast<std::uint32_t>(fd_);
    slot.request.aio_lio_opcode = IOCB_CMD_PREAD;
    slot.request.aio_buf = reinterpret_cast<std::uint64_t>(slot.buffer.data());
    // Rounded up for descriptors that need whole blocks: with an alignment of 4,096, a last window
    // of 805,696 bytes is asked for as 806,912.
    slot.request.aio_nbytes = (count + alignment_ - 1) / alignment_ * alignment_;
    slot.request.aio_offset = static_cast<std::int64_t>(position);
    iocb* requests[] = {&slot.request};
    if (::syscall(SYS_io_submit, context_, 1, requests) == 1) {
        slot.offset = position;
        slot.inFlight = true;
    } else {
        // The slot's old window is forgotten as well, so it is free for another try.
        slot.offset.reset();
    }
}

void CarveWindowReader::await(Slot& slot) {
    while (slot.inFlight) {
        std::array<io_event, slotCount> events{};
        const long got = ::syscall(SYS_io_getevents, context_, 1, slotCount, events.data(), nullptr);
        if (got < 0 && errno == EINTR) continue;
        if (got < 1) {
            // Without their completions the buffers may still be written to: tearing the context
            // down waits for the reads, and the rest of the sweep reads synchronously.
            ::syscall(SYS_io_destroy, context_);
            // Marking the lost reads as failed makes `read` fetch those windows again
            // synchronously.
            asynchronous_ = false;
            for (auto& each : slots_) {
                if (!each.inFlight) continue;
                each.inFlight = false;
                each.result = -1;
            }
            return;
        }
        for (long i = 0; i < got; ++i) {
            // `submit` stored the slot's address in the request, so a completion finds its slot in
            // whatever order the reads finish. This relies on the slots never moving in memory.
            auto* done = reinterpret_cast<Slot*>(events[static_cast<std::size_t>(i)].data);
            done->inFlight = false;
            done->result = events[static_cast<std::size_t>(i)].res;
        }
    }
}

void CarveWindowReader::abandonReadAhead() {
    for (auto& slot : slots_) {
        await(slot);
        if (&slot != current_) slot.offset.reset();
    }
}

std::optional<CarveWindowReader::Window> CarveWindowReader::aheadWindowHolding(std::uint64_t offset) {
    Slot* slot = fetchAhead(offset);
    if (slot == nullptr) return std::nullopt;
    await(*slot);
    // A short read can end before `offset`, so the caller still has to check that the window holds
    // the bytes it wants.
    if (slot->result <= 0) return std::nullopt;
    return Window{slot->buffer.data(), *slot->offset, std::min(slot->result, windowLength(*slot->offset))};
}

CarveWindowReader::Slot* CarveWindowReader::fetchAhead(std::uint64_t offset) {
    for (auto& slot : slots_) {
        if (&slot == current_ || !slot.offset || offset < *slot.offset) continue;
        if (offset - *slot.offset < static_cast<std::uint64_t>(windowLength(*slot.offset))) return &slot;
    }
    if (!current_->offset || offset < *current_->offset) return nullptr;
    const std::uint64_t base = *current_->offset;
    const std::uint64_t step = windowStep;
    // Counts steps from the current window: from a base of 0, offset 10,000,000 gives 2, so the
    // windows at 4,194,304 and 8,388,608 are both made ready. At 0 the byte belongs to the current
    // window's own step, and from 9 on there are not enough slots.
    const std::uint64_t reach = (offset - base) / step;
    if (reach == 0 || reach >= slotCount) return nullptr;
    Slot* slot = nullptr;
    for (std::uint64_t k = 1; k <= reach; ++k) {
        const std::uint64_t position = base + k * step;
        if (position >= end_ || position % alignment_ != 0) return nullptr;
        slot = slotReading(position);
        if (slot != nullptr) continue;
        // Only windows behind the one examined make room: those ahead are the sweep's next.
        slot = freeSlot(base + step);
        if (slot == nullptr) return nullptr;
        if (asynchronous_) {
            submit(*slot, position);
        } else {
            readNow(*slot, position);
        }
        // Only a refused `submit` leaves the offset empty; `readNow` sets it even when its read
        // fails.
        if (!slot->offset) return nullptr;
    }
    return slot;
}

// Leaves the slot as a finished asynchronous read would, so `await` returns at once and `read` can
// adopt the window later.
void CarveWindowReader::readNow(Slot& slot, std::uint64_t position) {
    slot.offset = position;
    slot.inFlight = false;
    slot.result =
        RawSourceReader::preadAligned(fd_, slot.buffer.data(), windowLength(position), position, blockSize_);
}

}  // namespace pelorin
