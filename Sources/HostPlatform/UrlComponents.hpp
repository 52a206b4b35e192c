#pragma once
// The parts of a URL text that command links are read from: scheme, host and query items, split as
// RFC 3986 describes and percent-decoded. Nothing is resolved against a base URL.

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct UrlQueryItem {
    std::string name;
    std::optional<std::string> value;  // absent for an item written without "="

    bool operator==(const UrlQueryItem&) const = default;
};

struct UrlComponents {
    std::string scheme;  // as written
    // Present only after "//": percent-decoded, without user information and port. Absent as well when
    // it cannot be decoded.
    std::optional<std::string> host;
    std::string path;  // as written
    // Items in the order written ("+" stays "+"); absent without a query or when any part of it cannot be
    // decoded.
    std::optional<std::vector<UrlQueryItem>> queryItems;

    // Absent only when the text does not begin with a scheme ("letters:").
    static std::optional<UrlComponents> parse(std::string_view text);
};

// A command link's query values by lower-cased name. Items without "=" carry no value and are left
// out; of a name given twice the first value counts.
class UrlQueryValues {
public:
    explicit UrlQueryValues(const UrlComponents& url);

    // The value given for `name` (lower-case).
    std::optional<std::string> value(std::string_view name) const;
    // The value of the first of `names` that is given.
    std::optional<std::string> firstValue(std::initializer_list<std::string_view> names) const;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// "%41" becomes "A"; absent for a "%" that is not followed by two hexadecimal digits.
std::optional<std::string> percentDecoded(std::string_view text);

// Every byte other than the unreserved characters (letters, digits, "-", ".", "_", "~") and "/" as "%XX" with
// upper-case digits, so the text can stand in a path or a query value as it is.
std::string percentEncoded(std::string_view text);

}  // namespace host
