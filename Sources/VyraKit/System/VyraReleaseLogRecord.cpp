/*
 * Converts a release record to and from JSON, chooses its text for a language and derives its list
 * identity and date. Writing and reading name the same thirteen keys, so a new field has to be
 * added to both chains. Reading goes through a wrapper around the object reader that tolerates
 * absent keys, while the two localized getters share one lookup over the translation maps.
 */
#include "VyraKit/System/VyraReleaseLogRecord.hpp"

#include <fmt/format.h>

#include <optional>
#include <string_view>
#include <utility>

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/Utilities/UserCharacters.hpp"

namespace vyra {
namespace {

// A missing or null key keeps the field's default; a present key must have the right type.
class LenientReader {
public:
    explicit LenientReader(const host::Json& in) : reader_(in) {}

    // Reads into an optional first, so the field is overwritten only when a value came; returning
    // the reader itself lets the keys be chained.
    template <class T>
    LenientReader& operator()(const std::string& key, T& field) {
        std::optional<T> value;
        reader_(key, value);
        if (value) field = std::move(*value);
        return *this;
    }

private:
    host::JsonObjectReader reader_;
};

// An empty entry counts as missing, so a half-translated record still shows something.
template <class Value>
const Value& localized(const std::map<std::string, Value>& entries, VyraLanguage language, const Value& untranslated) {
    // A code may occur twice in this list, which costs one more lookup and changes nothing.
    std::vector<std::string_view> codes{language.rawValue()};
    if (const auto parent = language.fallbackParent()) codes.push_back(parent->rawValue());
    codes.push_back("en");
    for (const auto code : codes) {
        const auto found = entries.find(std::string(code));
        if (found != entries.end() && !found->second.empty()) return found->second;
    }
    // The result refers into the map or to the untranslated value, so it must not outlive the
    // record; the getters copy it on return.
    return untranslated;
}

}  // namespace

std::string VyraReleaseLogRecord::localizedSummary(VyraLanguage language) const {
    return localized(summaryI18n, language, summary);
}

std::vector<std::string> VyraReleaseLogRecord::localizedDetails(VyraLanguage language) const {
    return localized(detailsI18n, language, details);
}

std::string VyraReleaseLogRecord::id() const {
    // An empty timestamp, the app "demo" and the default target version and build give
    // "-demo-1.0.0-100".
    return fmt::format("{}-{}-{}-{}", timestamp, app, toVersion, toBuild);
}

std::string VyraReleaseLogRecord::shortDate() const { return std::string(leadingCharacters(timestamp, 10)); }

void toJson(host::Json& out, const VyraReleaseLogRecord& value) {
    host::JsonObjectWriter{out}("timestamp", value.timestamp)("app", value.app)("fromVersion", value.fromVersion)(
        "toVersion", value.toVersion)("fromBuild", value.fromBuild)("toBuild", value.toBuild)("bumpKind", value.bumpKind)(
        "section", value.section)("summary", value.summary)("details", value.details)("summary_i18n", value.summaryI18n)(
        "details_i18n", value.detailsI18n)("gitCommit", value.gitCommit);
}

void fromJson(const host::Json& in, VyraReleaseLogRecord& value) {
    // Starts from the defaults because an absent key leaves its field untouched; a reused record
    // would otherwise keep values from its previous contents.
    value = VyraReleaseLogRecord{};
    LenientReader{in}("timestamp", value.timestamp)("app", value.app)("fromVersion", value.fromVersion)(
        "toVersion", value.toVersion)("fromBuild", value.fromBuild)("toBuild", value.toBuild)("bumpKind", value.bumpKind)(
        "section", value.section)("summary", value.summary)("details", value.details)("summary_i18n", value.summaryI18n)(
        "details_i18n", value.detailsI18n)("gitCommit", value.gitCommit);
}

}  // namespace vyra
