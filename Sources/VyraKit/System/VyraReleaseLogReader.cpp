/*
 * Decodes a JSON-lines file record by record, keeps those of the wanted application and reverses
 * the outcome. The bundled variant only locates the file and then uses the same path.
 */
#include "VyraKit/System/VyraReleaseLogReader.hpp"

#include <algorithm>
#include <system_error>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "VyraKit/Utilities/FileText.hpp"

namespace vyra::VyraReleaseLogReader {

std::vector<VyraReleaseLogRecord> load(const std::filesystem::path& file, const std::optional<std::string>& app) {
    const auto text = readUtf8File(file);
    if (!text) return {};
    // Lowered once here, then compared with each record's lowered name.
    const std::optional<std::string> wanted = app ? std::optional(host::lowercased(*app)) : std::nullopt;

    std::vector<VyraReleaseLogRecord> records;
    for (const std::string_view line : nonEmptyLines(*text)) {
        VyraReleaseLogRecord record;
        try {
            record = host::decodeJson<VyraReleaseLogRecord>(line);
        } catch (const host::JsonDecodeError&) {
            // One malformed line costs only itself; the lines after it are still read.
            continue;
        }
        if (wanted && host::lowercased(record.app) != *wanted) continue;
        records.push_back(std::move(record));
    }
    // Lines A, B, C come back as C, B, A.
    std::reverse(records.begin(), records.end());
    return records;
}

std::vector<VyraReleaseLogRecord> loadBundled(const std::optional<std::string>& app, const host::Bundle& bundle) {
    const auto resource = bundle.resourcesFolder() / "release-log.jsonl";
    std::error_code ignored;
    // The error-code overload reports a failed lookup as false instead of throwing.
    if (!std::filesystem::is_regular_file(resource, ignored)) return {};
    return load(resource, app);
}

}  // namespace vyra::VyraReleaseLogReader
