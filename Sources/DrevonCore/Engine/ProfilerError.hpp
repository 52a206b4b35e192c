#pragma once
// A failure of the seek or sustained-write profiler: the component or error family it comes from
// (domain), a code within it and an English description.

#include <exception>
#include <string>

namespace drevon {

class ProfilerError : public std::exception {
public:
    static constexpr const char* kPosixDomain = "POSIX";

    ProfilerError(std::string domain, int code, std::string description)
        : domain_(std::move(domain)), code_(code), description_(std::move(description)) {}

    const std::string& domain() const { return domain_; }
    int code() const { return code_; }
    const std::string& localizedDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string domain_;
    int code_;
    std::string description_;
};

}  // namespace drevon
