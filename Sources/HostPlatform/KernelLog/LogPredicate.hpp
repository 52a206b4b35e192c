#pragma once
// The log tool's --predicate filter: comparisons of an entry's fields with quoted texts
// (CONTAINS, BEGINSWITH, ENDSWITH, ==, !=, with the [c] case-insensitive and [d] modifiers),
// joined by AND, OR and NOT (also &&, || and !) with parentheses; AND binds tighter than OR.
// Keywords are case-insensitive. A field the entry does not have reads as empty text.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host {

class LogPredicate {
public:
    // An entry's field by its name; empty text for a field the entry does not have. Only the fields the
    // predicate names are asked for.
    using FieldOf = std::function<std::string_view(std::string_view name)>;

    // Nothing when the text is not a predicate of this form.
    static std::optional<LogPredicate> parse(std::string_view text);

    bool matches(const FieldOf& field) const;

    struct Node;

private:
    explicit LogPredicate(std::shared_ptr<const Node> root) : root_(std::move(root)) {}
    std::shared_ptr<const Node> root_;
};

}  // namespace host
