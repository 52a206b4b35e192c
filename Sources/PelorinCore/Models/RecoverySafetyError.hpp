#pragma once
// Why a recovery destination was refused, or a path could not be used.

#include <exception>
#include <string>
#include <variant>

namespace pelorin {

class RecoverySafetyError : public std::exception {
public:
    struct DestinationOnSameVolume {
        std::string sourceVolume;
        std::string destinationVolume;
        bool operator==(const DestinationOnSameVolume&) const = default;
    };
    struct DestinationInsideSourceDirectory {
        std::string source;
        std::string destination;
        bool operator==(const DestinationInsideSourceDirectory&) const = default;
    };
    struct DestinationNotWritable {
        std::string path;
        bool operator==(const DestinationNotWritable&) const = default;
    };
    struct InvalidPath {
        std::string path;
        bool operator==(const InvalidPath&) const = default;
    };
    using Case =
        std::variant<DestinationOnSameVolume, DestinationInsideSourceDirectory, DestinationNotWritable, InvalidPath>;

    explicit RecoverySafetyError(Case errorCase);

    const Case& errorCase() const { return case_; }
    template <class C>
    const C* as() const {
        return std::get_if<C>(&case_);
    }

    // The description in the interface language in effect, built when asked.
    std::string localizedDescription() const;
    // The English description, for logs.
    const char* what() const noexcept override { return english_.c_str(); }

    bool operator==(const RecoverySafetyError& other) const { return case_ == other.case_; }

private:
    Case case_;
    std::string english_;
};

}  // namespace pelorin
