/*
 * Evaluates a JSON model made of postfix statements and turns the outcome into a results document.
 * The run first checks the model's header, then evaluates the statements in order, each on a fresh
 * stack of doubles. Each value is stored under its statement's name, which is where later
 * statements look it up, so order matters. The first failure ends the run and leaves the values
 * computed so far in the outcome.
 */
#include "lowered_model.h"

#include <cmath>
#include <expected>
#include <vector>

#include <fmt/format.h>

#include "diagnostic_codes.h"

namespace ordovan::demo::ombrel {

namespace {

using Json = nlohmann::ordered_json;

// The flag set to true lets the tool tell a broken model (exit 3) from a failed calculation (exit
// 2).
RunFailure malformed(std::string text) {
    return {true, "modèle abaissé invalide : " + std::move(text)};
}

RunFailure evaluation_error(std::string_view code, std::string_view name, const Json& line) {
    const DiagnosticCode* known = find_diagnostic_code(code);
    // A statement without an integer "line" is still reported, by its name alone.
    const std::string where = line.is_number_integer()
                                  ? fmt::format("« {} », ligne {}", name, line.get<long long>())
                                  : fmt::format("« {} »", name);
    return {false, fmt::format("{} : {} ({})", code, known ? known->title : "", where)};
}

std::expected<double, RunFailure> apply(std::string_view op, double left, double right,
                                        const std::string& name, const Json& line) {
    if (op == "+") return left + right;
    if (op == "-") return left - right;
    if (op == "*") return left * right;
    if (op == "/") {
        // Tested before dividing, so 1 / 0 is reported as a division by zero and not as the
        // infinity it would produce.
        if (right == 0) return std::unexpected(evaluation_error(division_by_zero, name, line));
        return left / right;
    }
    // Only "^" is left here, since evaluate passes no other operator. A result such as pow(-8,
    // 0.5), not a number, is caught by the caller's finite check.
    return std::pow(left, right);
}

// The statement's value, computed from the values of the statements before it.
std::expected<double, RunFailure> evaluate(const Json& statement, const Json& results) {
    if (!statement.is_object()) return std::unexpected(malformed("instruction non objet"));
    const auto name = statement.find("name");
    const auto code = statement.find("code");
    if (name == statement.end() || !name->is_string() ||
        name->get_ref<const std::string&>().empty())
        return std::unexpected(malformed("instruction sans nom"));
    const std::string& target = name->get_ref<const std::string&>();
    if (code == statement.end() || !code->is_array())
        return std::unexpected(malformed(fmt::format("« {} » sans code", target)));
    const Json line = statement.value("line", Json());

    std::vector<double> stack;
    // The stack must not be empty: back() on an empty vector is undefined, so each use below
    // checks the size first.
    auto pop = [&stack]() {
        const double top = stack.back();
        stack.pop_back();
        return top;
    };
    for (const Json& item : *code) {
        if (item.is_number()) {
            stack.push_back(item.get<double>());
            continue;
        }
        if (!item.is_string()) {
            return std::unexpected(malformed(fmt::format("élément inattendu dans « {} »", target)));
        }
        const std::string& word = item.get_ref<const std::string&>();
        if (word == "neg") {
            if (stack.empty())
                return std::unexpected(malformed(fmt::format("pile vide dans « {} »", target)));
            stack.push_back(-pop());
        } else if (word == "+" || word == "-" || word == "*" || word == "/" || word == "^") {
            if (stack.size() < 2)
                return std::unexpected(malformed(fmt::format("pile vide dans « {} »", target)));
            // The right operand was pushed last and comes off first: [6, 2, "-"] gives 6 - 2 = 4.
            const double right = pop();
            const double left = pop();
            auto value = apply(word, left, right, target, line);
            if (!value) return value;
            stack.push_back(*value);
        } else {
            // The results hold earlier statements only, so a statement that names itself or a
            // later one fails here.
            const auto known = results.find(word);
            if (known == results.end()) {
                return std::unexpected(malformed(
                    fmt::format("« {} » utilise « {} », non défini avant", target, word)));
            }
            stack.push_back(known->get<double>());
        }
        // Checked after each operation, so an infinity cannot disappear in a later step such as 1
        // / infinity = 0.
        if (!std::isfinite(stack.back()))
            return std::unexpected(evaluation_error(not_finite, target, line));
    }
    // Exactly one value must remain: empty code leaves 0 and [1, 2] leaves 2, and both are
    // refused.
    if (stack.size() != 1) {
        return std::unexpected(
            malformed(fmt::format("« {} » laisse {} valeurs", target, stack.size())));
    }
    return stack.back();
}

}  // namespace

RunOutcome run_lowered_model(const Json& model) {
    RunOutcome outcome;
    if (!model.is_object()) {
        outcome.failure = malformed("le modèle doit être un objet JSON");
        return outcome;
    }
    // A missing key yields a JSON null, which differs from the expected value and fails like a
    // wrong one. The object test above must come first, because value() throws on other JSON
    // types.
    if (model.value("format", Json()) != lowered_format ||
        model.value("version", Json()) != lowered_version) {
        outcome.failure = malformed(
            fmt::format("format attendu « {} » version {}", lowered_format, lowered_version));
        return outcome;
    }
    const auto statements = model.find("statements");
    if (statements == model.end() || !statements->is_array()) {
        outcome.failure = malformed("« statements » doit être une liste");
        return outcome;
    }
    for (const Json& statement : *statements) {
        auto value = evaluate(statement, outcome.results);
        if (!value) {
            outcome.failure = std::move(value.error());
            return outcome;
        }
        // evaluate has already proved that the name is a non-empty string, so this access cannot
        // throw. A repeated name replaces the earlier value.
        outcome.results[statement.at("name").get<std::string>()] = *value;
    }
    return outcome;
}

Json results_document(const RunOutcome& outcome) {
    Json document = Json::object();
    document["status"] = outcome.failure ? "error" : "ok";
    if (outcome.failure) document["error"] = outcome.failure->text;
    // Written on failure too, so the values found before the error are kept; with none, it is an
    // empty object.
    document["results"] = outcome.results;
    return document;
}

}  // namespace ordovan::demo::ombrel
