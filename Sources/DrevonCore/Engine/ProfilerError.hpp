#pragma once
// A failure of the seek or sustained-write profiler. Its description is English; one built with a Turkish
// text too shows that in the interface language (localizedDescription) and stays English for logs and the
// command line (what).

#include <string>
#include <utility>

#include "VyraKit/Localization/VyraLanguage.hpp"
#include "VyraKit/Localization/VyraText.hpp"
#include "VyraKit/Utilities/DomainCodeError.hpp"

namespace drevon {

class ProfilerError : public vyra::DomainCodeError {
public:
    static constexpr const char* kPosixDomain = "POSIX";

    ProfilerError(std::string domain, int code, std::string english)
        : DomainCodeError(std::move(domain), code, english), english_(std::move(english)) {}
    ProfilerError(std::string domain, int code, std::string english, const std::string& turkish)
        : DomainCodeError(std::move(domain), code,
                          vyra::vyraText(english, turkish, std::nullopt, vyra::VyraLanguage::current())),
          english_(std::move(english)) {}

    const char* what() const noexcept override { return english_.c_str(); }

private:
    std::string english_;
};

}  // namespace drevon
