#pragma once
// Why a source could not be opened for a read-only scan, and the carving engines' own failures.

#include <cstdint>
#include <exception>
#include <string>
#include <variant>

namespace pelorin {

class FileCarvingError : public std::exception {
public:
    struct CannotOpenSource {
        std::string path;
        std::int32_t errnoValue = 0;
        bool operator==(const CannotOpenSource&) const = default;
    };
    struct EmptySource {
        std::string path;
        bool operator==(const EmptySource&) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    using Case = std::variant<CannotOpenSource, EmptySource, Cancelled>;

    explicit FileCarvingError(Case errorCase);

    const Case& errorCase() const { return case_; }
    template <class C>
    const C* as() const {
        return std::get_if<C>(&case_);
    }

    // The description in the interface language in effect, built when asked.
    std::string localizedDescription() const;
    // The English description, for logs.
    const char* what() const noexcept override { return english_.c_str(); }

    bool operator==(const FileCarvingError& other) const { return case_ == other.case_; }

private:
    Case case_;
    std::string english_;
};

}  // namespace pelorin
