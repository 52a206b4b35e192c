#pragma once
// What a view last built its widgets from. A view asks before building again: refreshes that bring the same
// values (most of them) then cost neither new widgets nor a new layout and painting.

#include <optional>
#include <utility>

namespace drevon::app {

template <class Value>
class PresentedValue {
public:
    // True when `value` differs from the one presented last; it is then the one presented.
    bool changesTo(Value value) {
        // Compared as values: an empty optional<Value> against a Value that is itself an empty optional would read
        // as equal, and nothing would be built the first time.
        if (presented_.has_value() && *presented_ == value) return false;
        presented_ = std::move(value);
        return true;
    }

private:
    std::optional<Value> presented_;
};

}  // namespace drevon::app
