#pragma once
// Where the chains of blocks laid end to end that walks over a carving source followed (an
// archive's blocks, each naming where the next begins) led. A crafted medium can put a header every
// few KiB whose chain soon joins one that runs on, in small blocks, to the medium's end; walked
// one by one, every header would step through all of it again. A walk remembers the first block it
// stood on in each 4 KiB of the source and the block where it stopped; a later walk that stands on
// one of those blocks goes on from there at once, since a chain goes the same way from the same
// block. So a block is stepped on about once however many walks pass it. A walk that went on from
// an earlier one's stop leaves its own stop on the block it went on from as well: where each walk
// ends at its own limit a little further on, the next one makes one jump to the furthest stop
// rather than one jump per walk before it. Where an earlier walk left a stop in a 4 KiB ahead of
// the block a walk stands on, the walk joined that chain (or runs beside it) at a block no stop
// names, as every walk does where headers stand closer than 4 KiB: there it leaves its stop on the
// first block of every 64 bytes it passes, so a walk joining after it steps at most that far
// before it goes on at once. Every walk whose chain
// a crafted medium can make run on through the medium uses it: archive and stream blocks, element
// and sub-block chains, pictures laid end to end, and searches for an end marker, whose "blocks"
// are the 4 KiB boundaries they pass.

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace pelorin {

class CarveChainMemo {
public:
    // The chains of the RAR layouts, of the elements inside any Matroska element made of elements
    // (told apart by `detail`, the parent and its level), and of pictures laid end to end in a recording's
    // media data (their stop is the picture the chain ends at, `marks` 1 where that picture was
    // checked and does not lead on, so that no limit further off would take the chain past it).
    // The blocks of a Zstandard frame and the skippable frames between frames, the chunks of an
    // LZMA2 stream, the blocks of a deflate stream (at bit offsets: their offset times eight, less
    // the bits of the byte not yet taken), a GIF's sub-blocks and the search for a JPEG 2000
    // codestream's end marker are chains of their own.
    enum class Chain {
        rar4,
        rar5,
        matroska,
        pictures,
        zstandardBlocks,
        zstandardSkippableFrames,
        lzma2Chunks,
        deflateBlocks,
        gifSubBlocks,
        jp2EndMarker
    };

    // A block a walk stopped at, and what the walk knew there: how far the blocks before it were
    // vouched for, or the two blocks before it (offset + 1, 0 for none) and what their checks found.
    struct Stop {
        std::uint64_t at = 0;
        std::uint64_t vouched = 0;
        std::uint64_t last = 0;
        std::uint64_t beforeLast = 0;
        std::uint8_t marks = 0;
        // Where the walk that stopped here began, for chains whose walks check what they pass
        // against what they met before (a frame's decoded content): such a walk learns nothing from
        // its own earlier trail.
        std::uint64_t origin = 0;
    };

    // Forgets the blocks before `offset`, where the sweep has passed: walks begin where it stands
    // and go forward only, so its memory is that of the stretch ahead of it that walks covered.
    void forgetBefore(std::uint64_t offset);

    // Where a walk standing at the block `at` of the chain may go on from: the stop of an earlier
    // walk that passed it, where that lies no further than `limit`.
    std::optional<Stop> stopAfter(Chain chain, std::uint64_t detail, std::uint64_t at, std::uint64_t limit) const;

    // How many stops walks went on from so far: about one a walk, however many walks came before.
    std::int64_t stopsTaken() const { return stopsTaken_; }

    // One walk's trail: the blocks it passed, as it records them, and its stop when it ends.
    class Trail {
    public:
        Trail(CarveChainMemo& memo, Chain chain, std::uint64_t detail = 0)
            : memo_(memo), chain_(chain), detail_(detail) {}
        // The walk stands on the block `at` past its first.
        void pass(std::uint64_t at);
        // As stopAfter, for the walk standing at the block `at`; its own stop will stand there too.
        std::optional<Stop> goOnFrom(std::uint64_t at, std::uint64_t limit);
        void stop(Stop stop);

    private:
        CarveChainMemo& memo_;
        Chain chain_;
        std::uint64_t detail_;
        std::vector<std::uint64_t> passed_;
        std::vector<std::uint64_t> wentOnFrom_;
        // Whether an earlier walk left a stop in the 4 KiB of the last block passed, ahead of it.
        bool joined_ = false;
    };

private:
    // Whether an earlier walk of the chain left a stop in the 4 KiB of `at`, ahead of it.
    bool stopBefore(Chain chain, std::uint64_t detail, std::uint64_t at) const;

    // By the block's offset first, so that what lies behind the sweep is forgotten in one stretch.
    std::map<std::tuple<std::uint64_t, Chain, std::uint64_t>, Stop> stops_;
    std::int64_t stopsTaken_ = 0;
};

}  // namespace pelorin
