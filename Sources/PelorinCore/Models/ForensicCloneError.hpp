#pragma once
// Why a forensic image could not be written or resumed.

#include <cstdint>
#include <exception>
#include <string>
#include <variant>

namespace pelorin {

class ForensicCloneError : public std::exception {
public:
    struct WriteFailed {
        std::string path;
        std::int32_t errnoValue = 0;
        bool operator==(const WriteFailed&) const = default;
    };
    struct InvalidMapFile {
        std::string path;
        bool operator==(const InvalidMapFile&) const = default;
    };
    using Case = std::variant<WriteFailed, InvalidMapFile>;

    explicit ForensicCloneError(Case errorCase);

    const Case& errorCase() const { return case_; }
    template <class C>
    const C* as() const {
        return std::get_if<C>(&case_);
    }

    // The description in the interface language in effect, built when asked.
    std::string localizedDescription() const;
    // The English description, for logs.
    const char* what() const noexcept override { return english_.c_str(); }

    bool operator==(const ForensicCloneError& other) const { return case_ == other.case_; }

private:
    Case case_;
    std::string english_;
};

}  // namespace pelorin
