#pragma once
// Stretches of a carving source that JPEG walks found to be scan data and nothing else: every FF
// byte in them is a stuffed zero, a restart marker or fill before one. A crafted medium can put a
// header every few KiB whose files all name the same megabytes of scan data (a TIFF's strip, say);
// walked one by one, those would be read again from each header. A walk that reaches a stretch
// already read jumps to its end, where the marker that ends the data (or the unread rest) stands,
// so a byte is read about once however many walks cross it. Stretches never overlap; one walk adds
// at most one, or joins one to the next.

#include <cstdint>
#include <map>

namespace pelorin {

class CarveScanDataMemo {
public:
    // Where a walk standing at `offset` may go on from: the end of the stretch that holds it, or
    // `offset` itself.
    std::uint64_t skip(std::uint64_t offset) const;
    // [from, to) was read and holds scan data only.
    void remember(std::uint64_t from, std::uint64_t to);

private:
    std::map<std::uint64_t, std::uint64_t> stretches_;  // start → end
};

}  // namespace pelorin
