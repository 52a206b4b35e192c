/*
 * Parses a filter expression into a tree of nodes and evaluates that tree against named fields.
 * The parser descends from OR through AND and NOT to parentheses, constants and comparisons,
 * sharing one position in the text; a null node means a syntax error and is passed up until the
 * parse as a whole fails. Evaluation walks the tree and asks the caller's function for a field's
 * text when it reaches a comparison. Case folding is split between the two: the wanted value is
 * lower-cased while parsing, the actual text while comparing.
 */
#include "HostPlatform/KernelLog/LogPredicate.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "HostPlatform/UnicodeText.hpp"

namespace host {

enum class Comparison { contains, beginsWith, endsWith, equals, notEquals };

// Which members count depends on the kind. A fresh node is a constant that is true, so code
// building another kind must set the kind.
struct LogPredicate::Node {
    enum class Kind { comparison, allOf, anyOf, negation, constant } kind = Kind::constant;
    // comparison
    std::string field;
    Comparison comparison = Comparison::equals;
    bool caseInsensitive = false;
    std::string value;  // lower-cased once here when the comparison ignores case
    // allOf, anyOf, negation
    std::vector<std::shared_ptr<const Node>> operands;
    // constant
    bool constant = true;
};

namespace {

using Node = LogPredicate::Node;
using NodePtr = std::shared_ptr<const Node>;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Text left over after a complete expression rejects the whole, so "a == 'x' b" does not
    // parse.
    NodePtr parseAll() {
        auto node = parseOr();
        skipBlanks();
        return node && at_ == text_.size() ? node : nullptr;
    }

private:
    void skipBlanks() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])) != 0) ++at_;
    }

    // A keyword made of letters must end there ("ORDER" is not "OR" followed by "DER").
    bool takeKeyword(std::string_view word) {
        skipBlanks();
        // Apart from skipped blanks, the position moves only on a full match, so callers can try
        // one word after another at the same place.
        if (text_.size() - at_ < word.size() || !equalsIgnoringCase(text_.substr(at_, word.size()), word)) return false;
        const std::size_t end = at_ + word.size();
        if (std::isalpha(static_cast<unsigned char>(word.back())) != 0 && end < text_.size() &&
            (std::isalnum(static_cast<unsigned char>(text_[end])) != 0 || text_[end] == '_')) {
            return false;
        }
        at_ = end;
        return true;
    }

    NodePtr combine(Node::Kind kind, std::vector<NodePtr> operands) {
        // A lone operand is returned as it is, so a plain comparison gets no allOf or anyOf node
        // around it.
        if (operands.size() == 1) return operands.front();
        auto node = std::make_shared<Node>();
        node->kind = kind;
        node->operands = std::move(operands);
        return node;
    }

    // OR binds loosest because its operands are whole AND chains: "a OR b AND c" groups as a OR (b
    // AND c).
    NodePtr parseOr() {
        std::vector<NodePtr> operands;
        do {
            auto operand = parseAnd();
            if (!operand) return nullptr;
            operands.push_back(std::move(operand));
        } while (takeKeyword("OR") || takeKeyword("||"));
        return combine(Node::Kind::anyOf, std::move(operands));
    }

    NodePtr parseAnd() {
        std::vector<NodePtr> operands;
        do {
            auto operand = parseNot();
            if (!operand) return nullptr;
            operands.push_back(std::move(operand));
        } while (takeKeyword("AND") || takeKeyword("&&"));
        return combine(Node::Kind::allOf, std::move(operands));
    }

    // Calling itself allows repeated negation, and since NOT takes just the next primary, "NOT a
    // AND b" means (NOT a) AND b.
    NodePtr parseNot() {
        if (takeKeyword("NOT") || takeKeyword("!")) {
            auto operand = parseNot();
            if (!operand) return nullptr;
            auto node = std::make_shared<Node>();
            node->kind = Node::Kind::negation;
            node->operands.push_back(std::move(operand));
            return node;
        }
        return parsePrimary();
    }

    NodePtr parsePrimary() {
        if (takeKeyword("(")) {
            auto inner = parseOr();
            if (!inner || !takeKeyword(")")) return nullptr;
            return inner;
        }
        for (const bool constant : {true, false}) {
            if (takeKeyword(constant ? "TRUEPREDICATE" : "FALSEPREDICATE")) {
                auto node = std::make_shared<Node>();
                node->constant = constant;
                return node;
            }
        }
        return parseComparison();
    }

    NodePtr parseComparison() {
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::comparison;
        skipBlanks();
        const std::size_t start = at_;
        while (at_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[at_])) != 0 || text_[at_] == '_' || text_[at_] == '.')) {
            ++at_;
        }
        // Without a field name there is no comparison; this is also where an empty text fails.
        if (at_ == start) return nullptr;
        node->field = std::string(text_.substr(start, at_ - start));
        if (!parseOperator(*node)) return nullptr;
        auto value = parseQuoted();
        if (!value) return nullptr;
        // Works only after parseOperator, which sets the flag from the modifiers.
        node->value = node->caseInsensitive ? lowercased(*value) : std::move(*value);
        return node;
    }

    // The longer "==" is tried before "=", since taking just one sign would leave the other where
    // the quoted value must begin.
    bool parseOperator(Node& node) {
        if (takeKeyword("CONTAINS")) {
            node.comparison = Comparison::contains;
        } else if (takeKeyword("BEGINSWITH")) {
            node.comparison = Comparison::beginsWith;
        } else if (takeKeyword("ENDSWITH")) {
            node.comparison = Comparison::endsWith;
        } else if (takeKeyword("==") || takeKeyword("=")) {
            node.comparison = Comparison::equals;
        } else if (takeKeyword("!=") || takeKeyword("<>")) {
            node.comparison = Comparison::notEquals;
        } else {
            return false;
        }
        // The bracket must follow the operator at once: "CONTAINS[c]" sets the flag, while
        // "CONTAINS [c]" leaves the bracket to parseQuoted, which rejects it. Letters other than c
        // and d fail the parse.
        if (at_ < text_.size() && text_[at_] == '[') {
            const auto close = text_.find(']', at_);
            if (close == std::string_view::npos) return false;
            for (const char modifier : text_.substr(at_ + 1, close - at_ - 1)) {
                if (modifier == 'c' || modifier == 'C') {
                    node.caseInsensitive = true;
                } else if (modifier != 'd' && modifier != 'D') {
                    return false;
                }
            }
            at_ = close + 1;
        }
        return true;
    }

    std::optional<std::string> parseQuoted() {
        skipBlanks();
        if (at_ >= text_.size() || (text_[at_] != '\'' && text_[at_] != '"')) return std::nullopt;
        const char quote = text_[at_++];
        std::string value;
        while (at_ < text_.size() && text_[at_] != quote) {
            // A backslash makes the next character literal, so 'it\'s' yields it's, and a
            // backslash before n yields n, not a line break.
            if (text_[at_] == '\\' && at_ + 1 < text_.size()) ++at_;
            value.push_back(text_[at_++]);
        }
        if (at_ >= text_.size()) return std::nullopt;
        ++at_;
        return value;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLowercase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `actual` against `value` with each character of `actual` read through `fold`.
template <class Fold>
bool holds(Comparison comparison, std::string_view actual, std::string_view value, Fold fold) {
    // Just the actual side is folded, so the value must arrive in folded form.
    const auto same = [&](char a, char b) { return fold(a) == b; };
    // Callers check the sizes first: a start past the end would make substr throw, and a shorter
    // text would make the subtraction for endsWith wrap around.
    const auto sameAt = [&](std::size_t at) {
        const auto part = actual.substr(at, value.size());
        return std::equal(part.begin(), part.end(), value.begin(), value.end(), same);
    };
    switch (comparison) {
        case Comparison::contains:
            // An empty value is contained in any text, even an empty one, where the search would
            // return the end and look like a miss.
            return value.empty() ||
                   std::search(actual.begin(), actual.end(), value.begin(), value.end(), same) != actual.end();
        case Comparison::beginsWith: return actual.size() >= value.size() && sameAt(0);
        case Comparison::endsWith: return actual.size() >= value.size() && sameAt(actual.size() - value.size());
        case Comparison::equals: return actual.size() == value.size() && sameAt(0);
        case Comparison::notEquals: return actual.size() != value.size() || !sameAt(0);
    }
    return false;
}

bool compare(const Node& node, std::string_view actual) {
    const auto asIs = [](char c) { return c; };
    if (!node.caseInsensitive) return holds(node.comparison, actual, node.value, asIs);
    // ASCII text lower-cases character by character, with no copy; any other text as Unicode lower-cases it.
    if (isAscii(actual)) return holds(node.comparison, actual, node.value, asciiLowercase);
    // The lowered copy lives until the end of the full expression, long enough for the view into
    // it.
    return holds(node.comparison, lowercased(actual), node.value, asIs);
}

bool evaluate(const Node& node, const LogPredicate::FieldOf& field) {
    switch (node.kind) {
        case Node::Kind::constant:
            return node.constant;
        case Node::Kind::comparison:
            return compare(node, field(node.field));
        case Node::Kind::allOf:
            // Stops at the first operand that fails, so later fields are not asked for.
            for (const auto& operand : node.operands) {
                if (!evaluate(*operand, field)) return false;
            }
            return true;
        case Node::Kind::anyOf:
            for (const auto& operand : node.operands) {
                if (evaluate(*operand, field)) return true;
            }
            return false;
        case Node::Kind::negation:
            return !evaluate(*node.operands.front(), field);
    }
    return false;
}

}  // namespace

// A failed parse gives nothing, so a predicate made here has a root that matches can follow
// without a check.
std::optional<LogPredicate> LogPredicate::parse(std::string_view text) {
    auto root = Parser(text).parseAll();
    if (!root) return std::nullopt;
    return LogPredicate(std::move(root));
}

bool LogPredicate::matches(const FieldOf& field) const { return evaluate(*root_, field); }

}  // namespace host
