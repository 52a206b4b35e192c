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

constexpr std::size_t largestBlock = 65'536;
// A window rounded up to whole blocks of any size still fits.
constexpr std::size_t bufferBytes = (CarveWindowReader::windowBytes + largestBlock - 1) / largestBlock * largestBlock;
constexpr std::uint64_t pageAlignment = 4096;

bool bypassesCache(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_DIRECT) != 0;
}

}  // namespace

CarveWindowReader::CarveWindowReader(int fd, std::int64_t blockSize, std::uint64_t end)
    : fd_(fd),
      blockSize_(blockSize),
      end_(end),
      first_(bufferBytes),
      second_(bufferBytes) {
    // A seam of a test decides what every read returns, so reads then go through it alone.
    if (&RawReadSeam::current() != &RawReadSeam::system()) return;
    if (bypassesCache(fd)) alignment_ = std::max<std::uint64_t>(pageAlignment, blockSize > 0 ? blockSize : 0);
    asynchronous_ = ::syscall(SYS_io_setup, 1, &context_) == 0;
}

CarveWindowReader::~CarveWindowReader() {
    finishAhead();
    if (asynchronous_) ::syscall(SYS_io_destroy, context_);
}

std::int64_t CarveWindowReader::windowLength(std::uint64_t position) const {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(end_ - position, windowBytes));
}

std::int64_t CarveWindowReader::read(std::uint64_t position) {
    const std::int64_t count = windowLength(position);
    if (ahead_) {
        finishAhead();
        const Ahead done = *ahead_;
        ahead_.reset();
        if (done.offset == position && done.result > 0) {
            std::swap(current_, aheadBuffer_);
            return std::min(done.result, count);
        }
        // A failed read-ahead is read once more the ordinary way, which reports the failure.
    }
    return RawSourceReader::preadAligned(fd_, current_->data(), count, position, blockSize_);
}

bool CarveWindowReader::canReadAhead(std::uint64_t position) const {
    return asynchronous_ && !ahead_ && position < end_ && position % alignment_ == 0;
}

void CarveWindowReader::readAhead(std::uint64_t position) {
    if (!canReadAhead(position)) return;
    const auto count = static_cast<std::uint64_t>(windowLength(position));
    request_ = iocb{};
    request_.aio_fildes = static_cast<std::uint32_t>(fd_);
    request_.aio_lio_opcode = IOCB_CMD_PREAD;
    request_.aio_buf = reinterpret_cast<std::uint64_t>(aheadBuffer_->data());
    request_.aio_nbytes = (count + alignment_ - 1) / alignment_ * alignment_;
    request_.aio_offset = static_cast<std::int64_t>(position);
    iocb* requests[] = {&request_};
    if (::syscall(SYS_io_submit, context_, 1, requests) == 1) ahead_ = Ahead{position, false, 0};
}

void CarveWindowReader::finishAhead() {
    if (!ahead_ || ahead_->finished) return;
    io_event event{};
    long got = 0;
    do {
        got = ::syscall(SYS_io_getevents, context_, 1, 1, &event, nullptr);
    } while (got < 0 && errno == EINTR);
    ahead_->finished = true;
    ahead_->result = got == 1 ? event.res : -1;
    if (got != 1) {
        // Without its completion the buffer may still be written to: tearing the context down
        // waits for the read, and the rest of the sweep reads synchronously.
        ::syscall(SYS_io_destroy, context_);
        asynchronous_ = false;
    }
}

std::optional<CarveWindowReader::Window> CarveWindowReader::aheadWindow() {
    if (!ahead_) return std::nullopt;
    finishAhead();
    if (ahead_->result <= 0) return std::nullopt;
    return Window{aheadBuffer_->data(), ahead_->offset, std::min(ahead_->result, windowLength(ahead_->offset))};
}

}  // namespace pelorin
