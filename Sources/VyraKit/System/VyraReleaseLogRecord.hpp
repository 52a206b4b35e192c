#pragma once
// One line of a bundle's release history: a version change of one application of the suite, with
// its summary and details in several languages. Every key may be missing on reading (the defaults
// below stand in); a key of the wrong type makes the whole line unreadable.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace vyra {

struct VyraReleaseLogRecord {
    std::string timestamp;  // ISO 8601, as the release tooling wrote it
    std::string app;
    std::string fromVersion = "0.0.0";
    std::string toVersion = "1.0.0";
    std::int64_t fromBuild = 0;
    std::int64_t toBuild = 100;
    std::string bumpKind = "patch";  // normally a VyraVersionBumpKind raw value; not checked
    std::string section = "Changed";
    std::string summary;
    std::vector<std::string> details;
    std::map<std::string, std::string> summaryI18n;                // JSON key "summary_i18n"
    std::map<std::string, std::vector<std::string>> detailsI18n;  // JSON key "details_i18n"
    std::string gitCommit;

    // "timestamp-app-toVersion-toBuild": the record's identity in lists.
    std::string id() const;
    // The calendar date of the timestamp: its first ten characters.
    std::string shortDate() const;

    // The first non-empty entry for the language, its fallback parent, then English; else the
    // untranslated summary (details).
    std::string localizedSummary(VyraLanguage language) const;
    std::vector<std::string> localizedDetails(VyraLanguage language) const;

    friend bool operator==(const VyraReleaseLogRecord&, const VyraReleaseLogRecord&) = default;
};

void toJson(host::Json& out, const VyraReleaseLogRecord& value);
void fromJson(const host::Json& in, VyraReleaseLogRecord& value);

}  // namespace vyra
