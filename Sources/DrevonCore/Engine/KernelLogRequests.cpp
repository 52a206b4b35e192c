/*
 * Folds the log's storage error lines, given oldest first, into one event per failed request,
 * newest first. Each named device has at most one open request, its latest. The facts of every
 * line are read from its text; a line that fits the device's open request updates it, and one that
 * does not starts a new request in its place. The order of the input matters, since a request is
 * joined only by lines that follow it in time.
 */
#include "DrevonCore/Engine/KernelLogRequests.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>
#include <map>
#include <optional>

#include "HostPlatform/Disks/NotADriveDevices.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon {
namespace {

// A slow drive retries a sector for a minute or more before the kernel gives up on it, and the page retry
// after a failed readahead waits as long again: later lines of one request come within this of the one before.
constexpr std::chrono::milliseconds kRequestWindow = std::chrono::minutes(3);
constexpr std::uint64_t kReadaheadFlag = 0x80000;

// Only the first place of the label is tried, and the digits must follow it directly: "sector 2048
// op" gives 2048. A number too large for 64 bits gives nothing.
std::optional<std::uint64_t> numberAfter(std::string_view text, std::string_view label, int base = 10) {
    const auto at = text.find(label);
    if (at == std::string_view::npos) return std::nullopt;
    const auto digits = text.substr(at + label.size());
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (error != std::errc() || end == digits.data()) return std::nullopt;
    return value;
}

// "2024-11-18 09:14:02.118" as milliseconds on a scale of its own; only differences are used.
std::optional<std::int64_t> timestampMillis(std::string_view text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
    const auto take = [&](int& out, std::size_t at, std::size_t length) {
        if (text.size() < at + length) return false;
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + length, out);
        // The whole field must be digits; a number that ends early, as in "1a", is refused.
        return error == std::errc() && end == text.data() + at + length;
    };
    if (!take(year, 0, 4) || !take(month, 5, 2) || !take(day, 8, 2) || !take(hour, 11, 2) || !take(minute, 14, 2) ||
        !take(second, 17, 2)) {
        return std::nullopt;
    }
    if (text.size() >= 23 && text[19] == '.') take(millis, 20, 3);
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // Refuses dates such as 30 February before they are turned into a day count.
    if (!date.ok()) return std::nullopt;
    const auto days = std::chrono::sys_days(date).time_since_epoch().count();
    // Within its day, 09:14:02.118 comes to (9 * 60 + 14) * 60000 + 2118 = 33242118 ms.
    return ((static_cast<std::int64_t>(days) * 24 + hour) * 60 + minute) * 60'000 + second * 1000 + millis;
}

// What one line says about the request it belongs to.
struct LineFacts {
    std::optional<std::int64_t> time;
    std::optional<std::uint64_t> sector;  // the block layer's line
    bool readahead = false;
    bool bufferLayer = false;
    std::optional<std::uint64_t> tag;  // a SCSI command's sense lines
};

LineFacts factsOf(const KernelDiskLogEvent& line) {
    const auto lower = host::lowercased(line.message);
    LineFacts facts;
    facts.time = timestampMillis(line.timestamp);
    if (lower.find("dev ") != std::string::npos) facts.sector = numberAfter(lower, "sector ");
    // Missing flags read as 0, so a sector line without them counts as no readahead and settles
    // its request.
    facts.readahead = facts.sector && (numberAfter(lower, "flags 0x", 16).value_or(0) & kReadaheadFlag) != 0;
    facts.bufferLayer = lower.find("buffer i/o error") != std::string::npos &&
                        lower.find("logical block") != std::string::npos;
    facts.tag = numberAfter(lower, "tag#");
    return facts;
}

std::string deviceOf(const KernelDiskLogEvent& line) {
    if (line.diskID) return *line.diskID;
    return host::notADriveDeviceNamed(line.message);
}

// The position is kept as an index because the vector of requests grows, which would invalidate a
// pointer or reference.
struct OpenRequest {
    std::size_t index = 0;  // into the requests made so far
    std::int64_t lastTime = 0;
    std::optional<std::uint64_t> sector;
    bool settled = false;  // a line that was no readahead: the request's retries are over
    bool hasBufferLine = false;
    std::optional<std::uint64_t> tag;
};

bool belongsTo(const OpenRequest& request, const LineFacts& line) {
    // The gap is measured from the last joined line, not the first: lines at 0, 2.5 and 5 minutes
    // can form one request. A line timed before the last one never joins.
    if (!line.time || *line.time < request.lastTime || *line.time - request.lastTime > kRequestWindow.count()) {
        return false;
    }
    if (line.sector) {
        // Sense lines opened this request and no sector is known yet, so the block layer's line
        // supplies it.
        if (!request.sector) return request.tag.has_value();
        // The same sector joins only while readahead lines alone have named it; after a settling
        // line, a further failure there is a new request.
        return *line.sector == *request.sector && !request.settled;
    }
    if (line.bufferLayer) return request.sector && !request.hasBufferLine;
    // The line's tag is tested first because two empty optionals compare equal.
    return line.tag && request.tag == line.tag && !request.sector;
}

void join(OpenRequest& request, const LineFacts& line) {
    // The line must have a time: belongsTo has checked it for a joining line, and the caller
    // checks it for a first one.
    request.lastTime = *line.time;
    if (line.sector) {
        request.sector = line.sector;
        request.settled = request.settled || !line.readahead;
    }
    request.hasBufferLine = request.hasBufferLine || line.bufferLayer;
    if (line.tag) request.tag = line.tag;
}

}  // namespace

// A sense line with tag#5, a readahead failure at sector 2048, its retry without the flag and a
// buffer line, close in time on one device, become one request; another failure at 2048 starts the
// next.
std::vector<KernelLogRequest> foldIntoRequests(const std::vector<KernelDiskLogEvent>& lines) {
    std::vector<KernelLogRequest> requests;
    std::map<std::string, OpenRequest> openByDevice;
    for (const auto& line : lines) {
        const auto device = deviceOf(line);
        const auto facts = factsOf(line);
        const auto open = device.empty() ? openByDevice.end() : openByDevice.find(device);
        if (open != openByDevice.end() && belongsTo(open->second, facts)) {
            auto& event = requests[open->second.index].event;
            // Severity is only ever raised; the event keeps the message and timestamp of its first
            // line.
            if (line.severity == SmartAttributeSeverity::critical) event.severity = line.severity;
            join(open->second, facts);
            continue;
        }
        requests.push_back({line, device});
        // Lines that name no device cannot be told apart, so each stays a request of its own.
        if (device.empty()) continue;
        OpenRequest request;
        request.index = requests.size() - 1;
        if (facts.time) {
            join(request, facts);
        } else {
            // A line without a time can be joined by nothing.
            request.lastTime = std::numeric_limits<std::int64_t>::max();
        }
        openByDevice.insert_or_assign(device, request);
    }
    std::reverse(requests.begin(), requests.end());
    return requests;
}

}  // namespace drevon
