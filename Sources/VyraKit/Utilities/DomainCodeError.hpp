#pragma once
// A failure known by the component or error family it comes from (domain), a code within it and
// the text shown to the user.

#include <exception>
#include <string>
#include <utility>

namespace vyra {

class DomainCodeError : public std::exception {
public:
    DomainCodeError(std::string domain, int code, std::string description)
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

}  // namespace vyra
