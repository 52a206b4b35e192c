/*
 * Turns a disk map into line-based text and back. Encoding writes the boot session, then one
 * compact record per line; decoding splits at newlines, reads the session first and refuses
 * repeated disk numbers. Given a cut-off time, decoding searches a record's raw line for its
 * removal and parses the JSON only when the record is wanted.
 */
#include "HostPlatform/Disks/DiskAliasHistoryForm.hpp"

#include <set>

#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/TextFields.hpp"

namespace host {
namespace {

// A record's removal as its line writes it (the keys of a record are written in order, "removed" before the one
// string a user chooses, the backing file's path, whose quotes are escaped); none where it has none.
std::optional<std::chrono::system_clock::time_point> removalOf(std::string_view line) {
    constexpr std::string_view key = R"("removed":")";
    const auto at = line.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    const auto start = at + key.size();
    const auto end = line.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    return iso8601::parseMillis(std::string(line.substr(start, end - start)));
}

}  // namespace

std::string encodeAliasHistory(const DiskAliasMap& history) {
    Json session;
    JsonObjectWriter{session}("bootSession", history.bootSession);
    std::string text = serializeJson(session, JsonStyle::compact) + '\n';
    // Compact style keeps a record on one line, which the decoder relies on when it splits at
    // newlines.
    for (const auto& record : history.disks) text += encodeJson(record, JsonStyle::compact) + '\n';
    return text;
}

DiskAliasMap decodeAliasHistory(std::string_view text,
                                std::optional<std::chrono::system_clock::time_point> removedSince) {
    DiskAliasMap history;
    bool sessionRead = false;
    std::set<std::int64_t> numbers;
    // An empty text passes this check and fails at the end, for want of a session.
    if (!text.empty() && !text.ends_with('\n')) throw JsonDecodeError("the history ends within a line");
    while (!text.empty()) {
        const auto line = takeUntil(text, '\n');
        if (!sessionRead) {
            JsonObjectReader{parseJson(line)}("bootSession", history.bootSession);
            sessionRead = true;
            continue;
        }
        if (removedSince) {
            // A record removed exactly at the cut-off is kept, and one without a readable removal
            // goes on to the full decode. Skipped lines take no part in the duplicate check.
            if (const auto removed = removalOf(line); removed && *removed < *removedSince) continue;
        }
        auto record = decodeJson<DiskAliasRecord>(line);
        if (!numbers.insert(record.number).second) throw JsonDecodeError("disks: a disk number is given twice");
        history.disks.push_back(std::move(record));
    }
    if (!sessionRead) throw JsonDecodeError("the history names no boot session");
    return history;
}

}  // namespace host
