#include "model.h"

#include <cctype>
#include <charconv>
#include <expected>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "diagnostic_codes.h"
#include "lowered_model.h"

namespace ordovan::demo::ombrel {

namespace {

using ExpressionPtr = std::unique_ptr<Expression>;

bool is_name_start(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool is_digit(char c) {
    return std::isdigit(static_cast<unsigned char>(c));
}

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A syntax error at a column of the line being parsed.
struct SyntaxError {
    int column;
    std::string detail;
};

// Recursive descent over the code part of one line:
//   expression := term (("+" | "-") term)*
//   term       := unary (("*" | "/") unary)*
//   unary      := "-" unary | power
//   power      := primary ("^" unary)?
//   primary    := number | name | "(" expression ")"
class LineParser {
public:
    explicit LineParser(std::string_view code) : code_(code) {}

    std::expected<Statement, SyntaxError> statement() {
        skip_spaces();
        if (at_end()) return fail("nom attendu");
        if (!is_name_start(peek())) return fail(fmt::format("nom attendu, « {} » trouvé", peek()));
        Statement result;
        result.column = column();
        result.name = name();
        skip_spaces();
        if (at_end() || peek() != '=') return fail("« = » attendu après le nom");
        ++position_;
        auto value = expression();
        if (!value) return std::unexpected(value.error());
        skip_spaces();
        if (!at_end()) return fail(fmt::format("« {} » inattendu", peek()));
        result.value = std::move(*value);
        return result;
    }

private:
    using Parsed = std::expected<ExpressionPtr, SyntaxError>;

    Parsed expression() {
        auto left = term();
        while (left && skip_spaces() && !at_end() && (peek() == '+' || peek() == '-')) {
            left = binary(std::move(*left), &LineParser::term);
        }
        return left;
    }

    Parsed term() {
        auto left = unary();
        while (left && skip_spaces() && !at_end() && (peek() == '*' || peek() == '/')) {
            left = binary(std::move(*left), &LineParser::unary);
        }
        return left;
    }

    Parsed unary() {
        skip_spaces();
        if (!at_end() && peek() == '-') {
            auto negation = std::make_unique<Expression>();
            negation->kind = Expression::Kind::negate;
            negation->column = column();
            ++position_;
            auto operand = unary();
            if (!operand) return operand;
            negation->left = std::move(*operand);
            return negation;
        }
        auto base = primary();
        if (base && skip_spaces() && !at_end() && peek() == '^') {
            return binary(std::move(*base), &LineParser::unary);
        }
        return base;
    }

    Parsed primary() {
        skip_spaces();
        if (at_end()) return fail("expression attendue");
        auto leaf = std::make_unique<Expression>();
        leaf->column = column();
        if (peek() == '(') {
            ++position_;
            auto inner = expression();
            if (!inner) return inner;
            skip_spaces();
            if (at_end() || peek() != ')') return fail("« ) » attendue");
            ++position_;
            return inner;
        }
        if (is_name_start(peek())) {
            leaf->kind = Expression::Kind::name;
            leaf->text = name();
            return leaf;
        }
        if (is_digit(peek()) || peek() == '.') {
            leaf->kind = Expression::Kind::number;
            auto text = number();
            if (!text) return std::unexpected(text.error());
            leaf->text = std::move(*text);
            return leaf;
        }
        return fail(fmt::format("« {} » inattendu", peek()));
    }

    // The operator at the cursor, applied to `left` and the operand `next` reads.
    Parsed binary(ExpressionPtr left, Parsed (LineParser::*next)()) {
        auto node = std::make_unique<Expression>();
        node->kind = Expression::Kind::binary;
        node->op = peek();
        node->column = column();
        ++position_;
        auto right = (this->*next)();
        if (!right) return right;
        node->left = std::move(left);
        node->right = std::move(*right);
        return node;
    }

    std::string name() {
        const std::size_t start = position_;
        while (!at_end() && is_name_char(peek()))
            ++position_;
        return std::string(code_.substr(start, position_ - start));
    }

    // Digits with an optional fraction and exponent, checked by from_chars.
    std::expected<std::string, SyntaxError> number() {
        const std::size_t start = position_;
        while (!at_end() && (is_digit(peek()) || peek() == '.'))
            ++position_;
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            ++position_;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++position_;
            while (!at_end() && is_digit(peek()))
                ++position_;
        }
        const std::string_view text = code_.substr(start, position_ - start);
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size()) {
            return std::unexpected(SyntaxError{static_cast<int>(start) + 1,
                                               fmt::format("nombre mal formé « {} »", text)});
        }
        return std::string(text);
    }

    // Always true, so it can sit in a loop condition.
    bool skip_spaces() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\r'))
            ++position_;
        return true;
    }
    bool at_end() const { return position_ >= code_.size(); }
    char peek() const { return code_[position_]; }
    int column() const { return static_cast<int>(position_) + 1; }
    std::unexpected<SyntaxError> fail(std::string detail) const {
        return std::unexpected(SyntaxError{column(), std::move(detail)});
    }

    std::string_view code_;
    std::size_t position_ = 0;
};

template <typename Visit>
void visit_expression(const Expression& expression, const Visit& visit) {
    visit(expression);
    if (expression.left) visit_expression(*expression.left, visit);
    if (expression.right) visit_expression(*expression.right, visit);
}

// Binding strength: the larger binds tighter.
int precedence(const Expression& expression) {
    switch (expression.kind) {
        case Expression::Kind::number:
        case Expression::Kind::name:
            return 5;
        case Expression::Kind::negate:
            return 3;
        case Expression::Kind::binary:
            break;
    }
    switch (expression.op) {
        case '+':
        case '-':
            return 1;
        case '*':
        case '/':
            return 2;
        default:
            return 4;  // '^'
    }
}

std::string print(const Expression& expression);

std::string print_wrapped(const Expression& expression, bool wrap) {
    return wrap ? "(" + print(expression) + ")" : print(expression);
}

std::string print(const Expression& expression) {
    switch (expression.kind) {
        case Expression::Kind::number:
        case Expression::Kind::name:
            return expression.text;
        case Expression::Kind::negate:
            return "-" + print_wrapped(*expression.left, precedence(*expression.left) < 3);
        case Expression::Kind::binary:
            break;
    }
    const int own = precedence(expression);
    const int left = precedence(*expression.left);
    const int right = precedence(*expression.right);
    // "^" groups to the right and takes a primary on its left; the others group to the left.
    const bool power = expression.op == '^';
    const bool wrap_left = power ? left < 5 : left < own;
    const bool wrap_right = power ? right < 3 : right <= own;
    return fmt::format("{} {} {}", print_wrapped(*expression.left, wrap_left), expression.op,
                       print_wrapped(*expression.right, wrap_right));
}

void lower(const Expression& expression, nlohmann::ordered_json& code) {
    switch (expression.kind) {
        case Expression::Kind::number: {
            double value = 0;
            std::from_chars(expression.text.data(), expression.text.data() + expression.text.size(),
                            value);
            code.push_back(value);
            return;
        }
        case Expression::Kind::name:
            code.push_back(expression.text);
            return;
        case Expression::Kind::negate:
            lower(*expression.left, code);
            code.push_back("neg");
            return;
        case Expression::Kind::binary:
            lower(*expression.left, code);
            lower(*expression.right, code);
            code.push_back(std::string(1, expression.op));
            return;
    }
}

}  // namespace

std::optional<Profile> profile_named(std::string_view name) {
    if (name == "core") return Profile::core;
    if (name == "identification") return Profile::identification;
    if (name == "extended") return Profile::extended;
    return std::nullopt;
}

std::string_view profile_name(Profile profile) {
    switch (profile) {
        case Profile::core:
            return "core";
        case Profile::identification:
            return "identification";
        case Profile::extended:
            return "extended";
    }
    return "";
}

Parsed parse_model(std::string_view text) {
    Parsed parsed;
    int number = 0;
    while (!text.empty() || number == 0) {
        ++number;
        const auto end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        Line line;
        const auto hash = raw.find('#');
        if (hash != std::string_view::npos) line.comment = std::string(trim(raw.substr(hash + 1)));
        const std::string_view code = raw.substr(0, hash);
        if (!trim(code).empty()) {
            auto statement = LineParser(code).statement();
            if (statement) {
                line.statement = std::move(*statement);
            } else {
                parsed.errors.push_back({number, statement.error().column, syntax_error,
                                         std::move(statement.error().detail)});
            }
        }
        parsed.model.lines.push_back(std::move(line));
    }
    return parsed;
}

std::vector<Diagnostic> check_model(const Model& model, Profile profile) {
    std::vector<Diagnostic> found;
    std::set<std::string, std::less<>> defined;
    int number = 0;
    for (const Line& line : model.lines) {
        ++number;
        if (!line.statement) continue;
        const Statement& statement = *line.statement;
        visit_expression(*statement.value, [&](const Expression& expression) {
            if (expression.kind == Expression::Kind::name && !defined.contains(expression.text)) {
                found.push_back({number, expression.column, unknown_name,
                                 fmt::format("« {} »", expression.text)});
            }
            if (expression.kind == Expression::Kind::binary && expression.op == '^' &&
                profile == Profile::core) {
                found.push_back({number, expression.column, outside_profile,
                                 "« ^ » n'est pas admis par le profil core"});
            }
        });
        if (!defined.insert(statement.name).second) {
            found.push_back(
                {number, statement.column, duplicate_name, fmt::format("« {} »", statement.name)});
        }
    }
    return found;
}

std::string format_model(const Model& model) {
    std::vector<std::string> lines;
    for (const Line& line : model.lines) {
        std::string text;
        if (line.statement) text = line.statement->name + " = " + print(*line.statement->value);
        if (line.comment) {
            if (!text.empty()) text += "  ";
            text += line.comment->empty() ? "#" : "# " + *line.comment;
        }
        // Runs of blank lines shrink to one; none at the start.
        if (text.empty() && (lines.empty() || lines.back().empty())) continue;
        lines.push_back(std::move(text));
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::string formatted;
    for (const std::string& line : lines)
        formatted += line + "\n";
    return formatted;
}

int statement_count(const Model& model) {
    int count = 0;
    for (const Line& line : model.lines)
        count += line.statement ? 1 : 0;
    return count;
}

nlohmann::ordered_json lower_model(const Model& model, Profile profile) {
    nlohmann::ordered_json statements = nlohmann::ordered_json::array();
    int number = 0;
    for (const Line& line : model.lines) {
        ++number;
        if (!line.statement) continue;
        nlohmann::ordered_json code = nlohmann::ordered_json::array();
        lower(*line.statement->value, code);
        statements.push_back({{"name", line.statement->name}, {"line", number}, {"code", code}});
    }
    return {{"format", lowered_format},
            {"version", lowered_version},
            {"profile", profile_name(profile)},
            {"statements", std::move(statements)}};
}

}  // namespace ordovan::demo::ombrel
