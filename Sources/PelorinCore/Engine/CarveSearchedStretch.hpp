#pragma once
// The positions where the candidate finder stopped in the stretch of the source that the last
// search for a next file went through (a raw photo's unchecked sensor data, searched for a file
// written over them). The sweep goes through those bytes right after; it leaps from one of these
// positions to the next rather than passing the finder over every byte again. A position the
// finder let through is one where a signature may begin whatever follows, so the sweep's finder,
// which checks it again, stops there too; none is missed, since the stretch ends before any
// position that was not noted.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelorin {

class CarveSearchedStretch {
public:
    // A search begins at `from`: it goes on with the stretch where that ended there, else it
    // begins a new one.
    void beginAt(std::uint64_t from);
    // The finder let `position` through: the stretch's end or later, past every position noted
    // before. Once the stretch holds as many as it keeps, it ends at the next one.
    void note(std::uint64_t position);
    // The finder looked at every position before `end`, and each it let through was noted.
    void coverUntil(std::uint64_t end);
    // The search stopped at `end` (a file found, a read short): positions noted from there on go.
    void endAt(std::uint64_t end);

    // The first position at or after `offset` where the finder may stop: a noted position, or the
    // end of the stretch. `offset` itself when the stretch does not hold it.
    std::uint64_t nextCandidate(std::uint64_t offset) const;

private:
    std::uint64_t from_ = 0;
    std::uint64_t until_ = 0;
    // In ascending order; some lie at or past `until_` while a piece of the search is under way.
    std::vector<std::uint64_t> positions_;
    bool full_ = false;
};

}  // namespace pelorin
