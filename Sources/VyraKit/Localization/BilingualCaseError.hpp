#pragma once
// The frame of an error that is one of several cases, each with its own payload, and describes
// itself in English and Turkish. A concrete error names its cases in a `Cases` struct (whose
// nested types it thereby exposes as its own) and supplies the function that describes a case.

#include <exception>
#include <string>
#include <utility>
#include <variant>

#include "VyraKit/Localization/VyraLanguage.hpp"

namespace vyra {

struct BilingualText {
    std::string en;
    std::string tr;
    bool translated = true;  // false: the text is shown as it is in every language

    // The text in the interface language in effect.
    std::string localized() const;
    // The text in the given language.
    std::string in(VyraLanguage language) const;
};

template <class Cases>
class BilingualCaseError : public std::exception, public Cases {
public:
    using Case = typename Cases::Case;
    using Describe = BilingualText (*)(const Case&);

    const Case& errorCase() const { return case_; }
    template <class C>
    const C* as() const {
        return std::get_if<C>(&case_);
    }

    // The description in the interface language in effect, built when asked.
    std::string localizedDescription() const { return describe_(case_).localized(); }
    // The description in both languages, for a screen that shows it in its own.
    BilingualText description() const { return describe_(case_); }
    // The English description, for logs.
    const char* what() const noexcept override { return english_.c_str(); }

    bool operator==(const BilingualCaseError& other) const { return case_ == other.case_; }

protected:
    BilingualCaseError(Case errorCase, Describe describe)
        : case_(std::move(errorCase)), describe_(describe), english_(describe_(case_).en) {}

private:
    Case case_;
    Describe describe_;
    std::string english_;
};

}  // namespace vyra
