/*
 * Turns untrusted names and paths into plain file names and finds a free one in a folder. The two
 * sanitizers share withSafeCharacters, but safeFileName treats its text as one name while
 * sanitizeRelativePath splits it into folders and a file. createUniquely then walks through
 * candidateName's results until its callback reports a created file.
 */
#include "PelorinCore/Engine/RecoveryDestinationNames.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <system_error>

#include "HostPlatform/Uuid.hpp"

namespace pelorin::RecoveryDestinationNames {
namespace {

constexpr std::string_view fallbackName = "Recovered_File";

// Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and would
// count as control characters.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

std::string withSafeCharacters(std::string_view text) {
    std::string name(text);
    for (char& c : name) {
        if (c == '/' || isControl(c)) c = '_';
    }
    return name;
}

}  // namespace

std::string safeFileName(std::string_view displayName) {
    std::string name = withSafeCharacters(displayName);
    if (name.empty() || name == "." || name == "..") return std::string(fallbackName);
    return name;
}

std::optional<RelativeLocation> sanitizeRelativePath(std::string_view path) {
    std::vector<std::string> pieces;
    std::string piece;
    const auto finishPiece = [&] {
        // Unsuitable pieces are dropped whole, not repaired: `C:\Users\a.txt` leaves the folder
        // `Users` and the file `a.txt`.
        if (!piece.empty() && piece != "." && piece != ".." && piece.find(':') == std::string::npos) {
            pieces.push_back(withSafeCharacters(piece));
        }
        piece.clear();
    };
    for (const char c : path) {
        // NULs go before a piece is tested, so two dots with a NUL between them are still
        // recognised as `..`.
        if (c == '\0') continue;
        if (c == '/' || c == '\\') {
            finishPiece();
        } else {
            piece += c;
        }
    }
    // The last piece has no separator after it. For `a/b/` this call adds nothing, and `b` becomes
    // the file name.
    finishPiece();
    if (pieces.empty()) return std::nullopt;
    RelativeLocation location;
    location.fileName = std::move(pieces.back());
    pieces.pop_back();
    location.directoryComponents = std::move(pieces);
    return location;
}

std::string candidateName(const std::string& preferredName, int attempt) {
    if (attempt == 0) return preferredName;
    const std::filesystem::path name(preferredName);
    const std::string extension = name.has_extension() ? name.extension().string().substr(1) : std::string();
    // Only the last extension is split off: attempt 2 for `a.tar.gz` gives `a.tar_2.gz`. A name
    // like `.profile` has no extension and becomes `.profile_2`.
    const std::string base = name.has_extension() ? name.stem().string() : preferredName;
    const std::string dotted = extension.empty() ? std::string() : "." + extension;
    if (attempt < candidateCount - 1) return fmt::format("{}_{}{}", base, attempt, dotted);
    return host::Uuid::random().uuidString() + dotted;
}

std::filesystem::path createUniquely(const std::filesystem::path& folder, const std::string& preferredName,
                                     const std::function<bool(const std::filesystem::path&)>& create) {
    for (int attempt = 0; attempt < candidateCount; ++attempt) {
        const std::filesystem::path target = folder / candidateName(preferredName, attempt);
        // The callback's answer alone decides; a separate existence test could be outdated by the
        // time the file is created.
        if (create(target)) return target;
    }
    throw std::system_error(EEXIST, std::generic_category(), (folder / preferredName).string());
}

}  // namespace pelorin::RecoveryDestinationNames
