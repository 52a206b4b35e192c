#pragma once
// Small per-user settings, one file per domain (a bundle identifier such as "com.brantovel.drevon"):
// $XDG_CONFIG_HOME/Brantovel/<domain>.json, a JSON object of key and value.
//
// The studio and `drevon` share the file, so every read goes to the file and every change is a locked
// read-modify-write that replaces the file atomically. Reads never fail: a missing key, a value of another type,
// a missing or undecodable file all read as absent. A file that cannot be decoded is moved aside
// ("<domain>.json.corrupt-<time>") before the next change writes a fresh one. Changes throw std::system_error when
// the file cannot be written.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

class UserDefaults {
public:
    // The domain becomes a file name, so it must be one plain name (no "/", not "." or ".."); throws
    // std::invalid_argument otherwise.
    explicit UserDefaults(std::string domain);

    // The running program's domain: the main bundle's identifier, else the program's file name.
    static UserDefaults standard();

    const std::string& domain() const { return domain_; }
    const std::filesystem::path& file() const { return file_; }

    std::optional<std::string> string(const std::string& key) const;
    std::optional<bool> boolean(const std::string& key) const;
    std::optional<std::int64_t> integer(const std::string& key) const;
    // Integers read as doubles too; a double never reads as an integer.
    std::optional<double> real(const std::string& key) const;
    std::optional<std::vector<std::uint8_t>> data(const std::string& key) const;
    std::optional<std::vector<std::string>> stringArray(const std::string& key) const;
    // A dictionary all of whose values are data; absent when any value is something else.
    std::optional<std::map<std::string, std::vector<std::uint8_t>>> dataDictionary(const std::string& key) const;

    void setString(const std::string& key, const std::string& value);
    void setBoolean(const std::string& key, bool value);
    void setInteger(const std::string& key, std::int64_t value);
    // A non-finite value has no JSON form: std::invalid_argument.
    void setReal(const std::string& key, double value);
    void setData(const std::string& key, const std::vector<std::uint8_t>& value);
    void setStringArray(const std::string& key, const std::vector<std::string>& value);
    void setDataDictionary(const std::string& key, const std::map<std::string, std::vector<std::uint8_t>>& value);
    void remove(const std::string& key);

private:
    std::string domain_;
    std::filesystem::path file_;
};

}  // namespace host
