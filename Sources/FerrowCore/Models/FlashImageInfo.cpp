/*
 * Builds a flash image record, carries it to and from JSON, and derives its checksum state. That
 * state is worked out from the two stored digests on every call, so it cannot go stale when either
 * digest changes. Both digests pass through the same normalising helper before they are tested or
 * compared.
 */
#include "FerrowCore/Models/FlashImageInfo.hpp"

#include <algorithm>
#include <utility>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/RawEnum.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace ferrow {
namespace {

constexpr auto statusTable = host::makeRawTable<ChecksumMatchStatus, std::string_view>({
    {ChecksumMatchStatus::notComputed, "notComputed"},
    {ChecksumMatchStatus::computedOnly, "computedOnly"},
    {ChecksumMatchStatus::matched, "matched"},
    {ChecksumMatchStatus::mismatch, "mismatch"},
});

// Absent and blank digests both come out as an empty string, so callers need a single emptiness
// test.
std::string normalisedDigest(const std::optional<std::string>& digest) {
    return digest ? host::lowercased(host::trimmingWhitespaceAndNewlines(*digest)) : std::string{};
}

}  // namespace

std::string_view rawValue(ChecksumMatchStatus status) { return statusTable.raw(status); }

FlashImageInfo::FlashImageInfo(std::filesystem::path url, std::string fileName, std::int64_t sizeBytes,
                               DiskImageFormatKind format, std::optional<std::string> sha256Hex,
                               std::optional<std::string> expectedSHA256)
    : url(std::move(url)),
      fileName(std::move(fileName)),
      sizeBytes(std::max<std::int64_t>(sizeBytes, 0)),
      format(format),
      sha256Hex(std::move(sha256Hex)),
      expectedSHA256(std::move(expectedSHA256)) {}

bool FlashImageInfo::hasExpectedSHA256() const { return !normalisedDigest(expectedSHA256).empty(); }

ChecksumMatchStatus FlashImageInfo::checksumStatus() const {
    const auto computed = normalisedDigest(sha256Hex);
    // The computed digest is tested first: with only an expected digest present the answer is
    // notComputed, not mismatch.
    if (computed.empty()) return ChecksumMatchStatus::notComputed;
    const auto expected = normalisedDigest(expectedSHA256);
    if (expected.empty()) return ChecksumMatchStatus::computedOnly;
    // For example, a computed "ab12" and an expected " AB12" with a trailing newline both
    // normalise to "ab12" and match.
    return computed == expected ? ChecksumMatchStatus::matched : ChecksumMatchStatus::mismatch;
}

void toJson(host::Json& out, const FlashImageInfo& v) {
    host::JsonObjectWriter{out}("url", v.url.string())("fileName", v.fileName)("sizeBytes", v.sizeBytes)(
        "format", v.format)("sha256Hex", v.sha256Hex)("expectedSHA256", v.expectedSHA256);
}

void fromJson(const host::Json& in, FlashImageInfo& v) {
    // The path is written as a string, so it is read into a string first and then assigned to the
    // path member.
    std::string url;
    host::JsonObjectReader{in}("url", url)("fileName", v.fileName)("sizeBytes", v.sizeBytes)("format", v.format)(
        "sha256Hex", v.sha256Hex)("expectedSHA256", v.expectedSHA256);
    v.url = url;
}

}  // namespace ferrow
