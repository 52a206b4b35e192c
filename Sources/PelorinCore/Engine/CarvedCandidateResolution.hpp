#pragma once
// Decides whether a file really begins at a signature hit of the carving sweep, how long it is and
// how sure that length is, by reading the format's own structure: marker and box chains, size
// fields, a probe of office containers, or a search for the format's footer. A file whose
// structure does not vouch for all of its length (a footer found after data that could be
// anything, a photo or a document that was cut) ends before the next file that begins inside that
// length and checks out on its own. Accepted files are hashed (their first 4 MiB) and returned as
// carved items; a sweep that checks photos and hashes files on other threads has both left to it.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "PelorinCore/Engine/CarveSourceReads.hpp"
#include "PelorinCore/Engine/CarvedFooterSearch.hpp"
#include "PelorinCore/Engine/CarvedStreamWalks.hpp"
#include "PelorinCore/Models/FileSignatureSpec.hpp"
#include "PelorinCore/Models/RecoverableFileItem.hpp"
#include "PelorinCore/Models/RescueFileCategory.hpp"

namespace pelorin::CarvedCandidateResolution {

// Whether a photo whose marker chain reached its end holds together as a picture.
enum class PictureCheck {
    here,      // checked here
    byCaller,  // taken to hold together and left to the caller, with every item's digest
    failed,    // the caller's check found that it does not
};

struct Candidate {
    const FileSignatureSpec& spec;
    std::uint64_t startOffset;
    // Where the sweep's range ends on the source: no file reaches past it.
    std::uint64_t totalBytes;
    const std::string& sourcePath;
    // Numbers the display name: Carved_0007.jpg.
    std::int64_t index;
    const std::set<RescueFileCategory>& enabledCategories;
    PictureCheck pictureCheck = PictureCheck::here;
};

struct CarvedCandidate {
    RecoverableFileItem item;
    // The length is a fixed-size estimate (no end marker, size field or box chain confirmed it), so
    // the bytes it covers may well hold other files.
    bool lengthIsGuess = false;
    // A photo graded on the picture check left to the caller (PictureCheck::byCaller): if the
    // picture does not hold together, the candidate is resolved again with PictureCheck::failed.
    bool pictureUnchecked = false;
    // The first bytes that the file's own structure read and checked (or encloses between checked
    // parts); past them another file may begin.
    std::int64_t vouchedLength = 0;
    // Parts of the item past those bytes that its structure accounts for, counted from its start:
    // no file of their own begins in them.
    std::vector<CarvedStreamWalks::OwnPart> ownParts{};
};

// How many of the item's bytes no signature is looked for in: those its structure vouches for,
// and where that is all of it, at least the row's smallest length.
std::int64_t hiddenLength(const CarvedCandidate& carved, const FileSignatureSpec& spec);

// "Carved_0007.jpg": the display name of the item numbered `index`.
std::string itemName(std::int64_t index, const std::string& fileExtension);
// How many of an item's first bytes its digest covers.
std::int64_t digestLength(std::int64_t itemLength);

// Nothing when the candidate does not check out. Never throws on bad content or failed reads.
std::optional<CarvedCandidate> resolveCarvedCandidate(const CarveSourceReads& reads, CarvedFooterSearch& footers,
                                                      const Candidate& candidate);

}  // namespace pelorin::CarvedCandidateResolution
