/*
 * Keeps typed settings in one JSON object per domain file. Each getter reads and parses the file
 * anew, then checks the type of the value found, so nothing is cached between calls. The setters
 * and the removal go through one routine that takes a lock, reads the current object, edits it and
 * writes it back. Byte data is wrapped in a one-member object on the way in and recognised by that
 * exact shape on the way out.
 */
#include "HostPlatform/UserDefaults.hpp"

#include <unistd.h>

#include <cmath>
#include <stdexcept>

#include "HostPlatform/Bundle.hpp"
#include "HostPlatform/FileLock.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/HostFacts.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Paths.hpp"

namespace host {

namespace {

// Data has no JSON type of its own; it is kept as {"data": "<base64>"} so a text never reads as data.
constexpr const char* kDataMember = "data";

// Takes no lock: a change replaces the file atomically, so a reader meets either the old or the
// new content. Any failure to read or parse ends as an empty object, which the getters see as a
// missing key.
Json readObject(const std::filesystem::path& file) {
    try {
        const auto text = readFileIfExists(file);
        if (!text) return Json::object();
        auto json = parseJson(*text);
        return json.is_object() ? json : Json::object();
    } catch (const std::exception&) {
        return Json::object();
    }
}

Json dataValue(const std::vector<std::uint8_t>& bytes) { return Json::object({{kDataMember, base64Encode(bytes)}}); }

// The shape must match exactly: one member, named "data", holding a string. An object with further
// members is not data.
std::optional<std::vector<std::uint8_t>> dataOf(const Json& value) {
    if (!value.is_object() || value.size() != 1) return std::nullopt;
    const auto member = value.find(kDataMember);
    if (member == value.end() || !member->is_string()) return std::nullopt;
    return base64Decode(member->get_ref<const std::string&>());
}

std::optional<Json> readValue(const std::filesystem::path& file, const std::string& key) {
    auto object = readObject(file);
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    return std::move(*it);
}

// `change` edits the object and tells whether it changed anything worth writing.
template <class Change>
void modify(const std::filesystem::path& file, Change change) {
    // The lock sits on a neighbouring file because the settings file itself is replaced by each
    // write, and a lock on it would stay with the old one. It is held until the function returns,
    // so it covers the read, the edit and the write; otherwise two programs could each write back
    // an object lacking the other's change.
    FileLock lock(file.parent_path() / (file.filename().string() + ".lock"));
    Json object = Json::object();
    // Read outside the try block, so a read error reaches the caller instead of passing for a
    // corrupt file.
    if (const auto text = readFileIfExists(file)) {
        try {
            object = parseJson(*text);
        } catch (const JsonDecodeError&) {
            // Null is not an object, so undecodable text takes the same path below as valid JSON
            // of another kind, such as an array.
            object = nullptr;
        }
        if (!object.is_object()) {
            moveAside(file);
            object = Json::object();
        }
    }
    // Removing a key that is not there stops here and leaves the file unwritten.
    if (!change(object)) return;
    writeFileAtomically(file, serializeJson(object, JsonStyle::pretty) + "\n");
}

void store(const std::filesystem::path& file, const std::string& key, Json value) {
    modify(file, [&](Json& object) {
        object[key] = std::move(value);
        return true;
    });
}

std::string programName() {
    auto name = processName();
    // An empty name would make the constructor throw, hence the fixed fallback.
    return name.empty() ? "drevon" : name;
}

}  // namespace

UserDefaults::UserDefaults(std::string domain) : domain_(std::move(domain)) {
    // The checks run before the path is built, so a domain cannot lead out of the settings folder;
    // a NUL would cut the name short at the system call.
    if (domain_.empty() || domain_ == "." || domain_ == ".." || domain_.find('/') != std::string::npos ||
        domain_.find('\0') != std::string::npos) {
        throw std::invalid_argument("not a user-defaults domain: \"" + domain_ + "\"");
    }
    file_ = paths::config() / "Brantovel" / (domain_ + ".json");
}

UserDefaults UserDefaults::standard() {
    if (const auto bundle = Bundle::main()) {
        // A bundle without an identifier falls through to the program name, as no bundle does.
        if (auto identifier = bundle->bundleIdentifier()) return UserDefaults(*identifier);
    }
    return UserDefaults(programName());
}

std::optional<std::string> UserDefaults::string(const std::string& key) const {
    const auto value = readValue(file_, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<bool> UserDefaults::boolean(const std::string& key) const {
    const auto value = readValue(file_, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::int64_t> UserDefaults::integer(const std::string& key) const {
    const auto value = readValue(file_, key);
    if (!value) return std::nullopt;
    try {
        // The checked conversion throws for a value it does not accept, which reads as absent
        // here.
        return jsondetail::checkedInteger<std::int64_t>(*value);
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

std::optional<double> UserDefaults::real(const std::string& key) const {
    const auto value = readValue(file_, key);
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::optional<std::vector<std::uint8_t>> UserDefaults::data(const std::string& key) const {
    const auto value = readValue(file_, key);
    if (!value) return std::nullopt;
    return dataOf(*value);
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(const std::string& key) const {
    const auto value = readValue(file_, key);
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& item : *value) {
        // One element of another type makes the whole array absent rather than shorter; an empty
        // array reads as an empty list.
        if (!item.is_string()) return std::nullopt;
        out.push_back(item.get<std::string>());
    }
    return out;
}

std::optional<std::map<std::string, std::vector<std::uint8_t>>> UserDefaults::dataDictionary(
    const std::string& key) const {
    const auto value = readValue(file_, key);
    if (!value || !value->is_object()) return std::nullopt;
    std::map<std::string, std::vector<std::uint8_t>> out;
    for (const auto& [name, item] : value->items()) {
        // Each member must itself be wrapped data. A single data value {"data": "<base64>"}
        // therefore does not read as a dictionary: its member is a string, not an object.
        auto bytes = dataOf(item);
        if (!bytes) return std::nullopt;
        out.emplace(name, std::move(*bytes));
    }
    return out;
}

void UserDefaults::setString(const std::string& key, const std::string& value) {
    store(file_, key, value);
}

void UserDefaults::setBoolean(const std::string& key, bool value) {
    store(file_, key, value);
}

void UserDefaults::setInteger(const std::string& key, std::int64_t value) {
    store(file_, key, value);
}

void UserDefaults::setReal(const std::string& key, double value) {
    // Refused before the lock is taken, so the stored value stays as it was.
    if (!std::isfinite(value)) throw std::invalid_argument("a non-finite number cannot be stored under \"" + key + "\"");
    store(file_, key, value);
}

void UserDefaults::setData(const std::string& key, const std::vector<std::uint8_t>& value) {
    store(file_, key, dataValue(value));
}

void UserDefaults::setStringArray(const std::string& key, const std::vector<std::string>& value) {
    store(file_, key, value);
}

void UserDefaults::setDataDictionary(const std::string& key,
                                     const std::map<std::string, std::vector<std::uint8_t>>& value) {
    Json object = Json::object();
    for (const auto& [name, bytes] : value) object[name] = dataValue(bytes);
    store(file_, key, std::move(object));
}

void UserDefaults::remove(const std::string& key) {
    modify(file_, [&](Json& object) { return object.erase(key) > 0; });
}

}  // namespace host
