// The demo modelling language: one definition a line, "name = expression", with numbers,
// earlier names, + - * / ^, unary minus, parentheses, and "#" comments. Parsing, checking,
// canonical formatting and lowering to the form of lowered_model.h.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ordovan::demo::ombrel {

enum class Profile { core, identification, extended };

std::optional<Profile> profile_named(std::string_view name);
std::string_view profile_name(Profile profile);

struct Expression {
    enum class Kind { number, name, negate, binary };
    Kind kind = Kind::number;
    std::string text;                  // the number as written, or the name
    char op = 0;                       // of a binary expression
    std::unique_ptr<Expression> left;  // also the operand of a negation
    std::unique_ptr<Expression> right;
    int column = 0;  // 1-based, of the token that starts it (the operator for binary ones)
};

struct Statement {
    std::string name;
    int column = 0;
    std::unique_ptr<Expression> value;
};

// One line of the source: a definition, a comment, both, or nothing.
struct Line {
    std::optional<Statement> statement;
    std::optional<std::string> comment;  // the text after "#"
};

struct Diagnostic {
    int line = 0;  // 1-based
    int column = 0;
    std::string_view code;
    std::string detail;
};

struct Model {
    std::vector<Line> lines;
};

struct Parsed {
    Model model;
    std::vector<Diagnostic> errors;  // syntax errors; their lines hold no statement
};

Parsed parse_model(std::string_view text);

// Names used before they are defined, names defined twice, constructions outside the profile.
std::vector<Diagnostic> check_model(const Model& model, Profile profile);

// One space around "=" and binary operators, only the parentheses the meaning needs, one
// blank line at most between lines, and a line end after the last line.
std::string format_model(const Model& model);

int statement_count(const Model& model);

nlohmann::ordered_json lower_model(const Model& model, Profile profile);

}  // namespace ordovan::demo::ombrel
