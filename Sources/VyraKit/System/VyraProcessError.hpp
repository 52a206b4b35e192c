#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace vyra {

// Failures around external tools. The runner raises only `cancelled`; the other two cases are for
// callers that report a missing tool or a failed run.
class VyraProcessError : public std::exception {
public:
    enum class Case { binaryNotFound, nonZeroExit, cancelled };

    static VyraProcessError binaryNotFound(std::string name);
    static VyraProcessError nonZeroExit(std::int32_t code, std::string stderr);
    static VyraProcessError cancelled();

    Case errorCase() const { return case_; }
    // binaryNotFound: the tool's name.
    const std::string& name() const { return text_; }
    // nonZeroExit: the exit status and the tool's standard error.
    std::int32_t code() const { return code_; }
    const std::string& stderr() const { return text_; }

    // In the interface language in effect now.
    std::string localizedDescription() const;
    // The English description.
    const char* what() const noexcept override { return english_.c_str(); }

private:
    VyraProcessError(Case errorCase, std::string text, std::int32_t code);
    std::string description(bool english) const;

    Case case_;
    std::string text_;
    std::int32_t code_;
    std::string english_;
};

}  // namespace vyra
