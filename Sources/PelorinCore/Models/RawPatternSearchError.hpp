#pragma once
// Why a raw pattern search could not start.

#include <exception>
#include <string>
#include <variant>

namespace pelorin {

class RawPatternSearchError : public std::exception {
public:
    struct InvalidHexPattern {
        std::string query;  // trimmed
        bool operator==(const InvalidHexPattern&) const = default;
    };
    struct EmptyPattern {
        bool operator==(const EmptyPattern&) const = default;
    };
    using Case = std::variant<InvalidHexPattern, EmptyPattern>;

    explicit RawPatternSearchError(Case errorCase);

    const Case& errorCase() const { return case_; }
    template <class C>
    const C* as() const {
        return std::get_if<C>(&case_);
    }

    // The description in the interface language in effect, built when asked.
    std::string localizedDescription() const;
    // The English description, for logs.
    const char* what() const noexcept override { return english_.c_str(); }

    bool operator==(const RawPatternSearchError& other) const { return case_ == other.case_; }

private:
    Case case_;
    std::string english_;
};

}  // namespace pelorin
