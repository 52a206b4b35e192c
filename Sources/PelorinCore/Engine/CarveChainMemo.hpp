#pragma once
// Where the chains of blocks laid end to end that walks over a carving source followed (an
// archive's blocks, each naming where the next begins) led. A crafted medium can put a header every
// few KiB whose chain soon joins one that runs on, in small blocks, to the medium's end; walked
// one by one, every header would step through all of it again. A walk remembers the first block it
// stood on in each 4 KiB of the source and the block where it stopped; a later walk that stands on
// one of those blocks goes on from there at once, since a chain goes the same way from the same
// block. So a block is stepped on about once however many walks pass it.

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace pelorin {

class CarveChainMemo {
public:
    // The chains of the RAR layouts, of the elements inside a Matroska segment or cluster (told
    // apart by `detail`, the parent and its level), and of pictures laid end to end in a recording's
    // media data (their stop is the picture the chain ends at, `marks` 1 where that picture was
    // checked and does not lead on, so that no limit further off would take the chain past it).
    enum class Chain { rar4, rar5, matroska, pictures };

    // A block a walk stopped at, and what the walk knew there: how far the blocks before it were
    // vouched for, or the two blocks before it (offset + 1, 0 for none) and what their checks found.
    struct Stop {
        std::uint64_t at = 0;
        std::uint64_t vouched = 0;
        std::uint64_t last = 0;
        std::uint64_t beforeLast = 0;
        std::uint8_t marks = 0;
    };

    // Where a walk standing at the block `at` of the chain may go on from: the stop of an earlier
    // walk that passed it, where that lies no further than `limit`.
    std::optional<Stop> stopAfter(Chain chain, std::uint64_t detail, std::uint64_t at, std::uint64_t limit) const;

    // One walk's trail: the blocks it passed, as it records them, and its stop when it ends.
    class Trail {
    public:
        Trail(CarveChainMemo& memo, Chain chain, std::uint64_t detail = 0)
            : memo_(memo), chain_(chain), detail_(detail) {}
        // The walk stands on the block `at` past its first.
        void pass(std::uint64_t at);
        void stop(Stop stop);

    private:
        CarveChainMemo& memo_;
        Chain chain_;
        std::uint64_t detail_;
        std::vector<std::uint64_t> passed_;
    };

private:
    std::map<std::tuple<Chain, std::uint64_t, std::uint64_t>, Stop> stops_;
};

}  // namespace pelorin
