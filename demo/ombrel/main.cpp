// ombrel: a small stand-in for the OMBREL modelling-language tool, for the demo and the tests.
//
//   ombrel --version
//   ombrel check [--profile P] FILE          diagnostics on standard error, exit 1 if any
//   ombrel build [--profile P] FILE -o OUT   checks, then writes the lowered model
//   ombrel run IR -o RESULTS                 evaluates it; exit 2 on an evaluation error
//   ombrel fmt FILE                          rewrites FILE in place; exit 1 on a syntax error
//   ombrel explain CODE                      the explanation, or exit 1 for an unknown code
//
// Profiles: core, identification, extended (the default). Exit 3: a file could not be read
// or written, or the lowered model is invalid; 64: wrong command line.
//
// Test switches (environment):
//   OMBREL_DEMO_VERSION_EXIT=N   --version prints the version, then exits with N
//   OMBREL_DEMO_SILENT_FAIL=CMD  the command CMD (check, build, run, fmt, explain) exits 1
//                                and writes nothing
//   OMBREL_DEMO_HOLD_RUN=1       run starts a child of its own, writes "TOOL_PID CHILD_PID"
//                                to attente.pid in its working folder, and waits for that
//                                child (two minutes) before it evaluates
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "diagnostic_codes.h"
#include "lowered_model.h"
#include "model.h"
#include "pause_child.h"

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#endif

namespace ombrel = ordovan::demo::ombrel;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view version_text = "ombrel 0.9.2 (démonstration)";

// Unscoped, so that a command can return a value of it directly as the process's int exit code.
// `diagnostics` is also the answer for an unknown code and for a command silenced by a test
// switch.
enum Exit : int {
    success = 0,
    diagnostics = 1,
    evaluation_failed = 2,
    input_output = 3,
    usage = 64,
};

// Takes the length from the view, so the text needs no terminating zero. Flushing at each call
// keeps lines written to standard output and standard error in the order of the calls, even when
// both go to the same pipe.
void write(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

// An unset variable gives nothing, which compares unequal to any text, so callers can test a
// switch with a plain `==`.
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Going through char8_t makes the path read the bytes as UTF-8; from a plain char string, Windows
// would read them in the active code page and spoil accented names.
fs::path path_of(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// Only the last component, in UTF-8, so messages do not depend on the folder the file was given
// with: "models/a.txt" is shown as "a.txt".
std::string name_of(const fs::path& path) {
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

// Nothing means the file could not be opened; an empty file gives an empty string. Binary mode
// keeps the line ends as they are in the file.
std::optional<std::string> read_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Replaces any earlier content. A failed open leaves the stream in a failed state in which the
// write does nothing, so the single test at the end covers the opening too.
bool write_text(const fs::path& path, std::string_view text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(file);
}

// Returns the exit code as well as printing, so a caller refuses its command line in one `return`.
// cannot_read works the same way.
int usage_error(std::string_view problem) {
    write(stderr,
          fmt::format("ombrel : {}\n"
                      "usage : ombrel --version | check [--profile P] FICHIER | build [--profile "
                      "P] FICHIER -o SORTIE | run IR -o RESULTATS | fmt FICHIER | explain CODE\n",
                      problem));
    return usage;
}

int cannot_read(const fs::path& path) {
    write(stderr, fmt::format("ombrel : lecture de {} impossible\n", name_of(path)));
    return input_output;
}

// The arguments after the command: an optional profile, the operands, an optional "-o".
struct CommandLine {
    ombrel::Profile profile = ombrel::Profile::extended;
    std::vector<std::string> operands;
    std::optional<std::string> output;
};

// Options may stand before, between or after the operands, and the last one wins when repeated.
// `--profile core a.txt -o b.json` gives the profile core, the operand a.txt and the output
// b.json. Anything else, even with a leading dash, is an operand, which each command then counts.
// `problem` is set only when nothing is returned.
std::optional<CommandLine> read_command_line(const std::vector<std::string>& arguments,
                                             std::string& problem) {
    CommandLine line;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        const bool has_value = index + 1 < arguments.size();
        if (argument == "--profile" || argument == "-o") {
            if (!has_value) {
                problem = argument + " sans valeur";
                return std::nullopt;
            }
            // Steps over the value, so the next turn of the loop does not take it for an operand.
            const std::string& value = arguments[++index];
            if (argument == "-o") {
                line.output = value;
                continue;
            }
            const auto profile = ombrel::profile_named(value);
            if (!profile) {
                problem = "profil inconnu " + value;
                return std::nullopt;
            }
            line.profile = *profile;
        } else {
            line.operands.push_back(argument);
        }
    }
    return line;
}

// One line for each diagnostic, in the order given, such as "a.txt:3:5: erreur MR001 : title :
// detail". A code missing from the table leaves the title empty.
void report(const fs::path& file, const std::vector<ombrel::Diagnostic>& found) {
    for (const auto& diagnostic : found) {
        const auto* code = ombrel::find_diagnostic_code(diagnostic.code);
        write(stderr, fmt::format("{}:{}:{}: erreur {} : {} : {}\n", name_of(file), diagnostic.line,
                                  diagnostic.column, diagnostic.code, code ? code->title : "",
                                  diagnostic.detail));
    }
}

// The model of `file` when it parses and passes the checks; otherwise the exit code.
struct Checked {
    // Set only when no diagnostic was found; callers test it before they look at the exit code.
    std::optional<ombrel::Model> model;
    int exit_code = success;
};

// Checks the model even after syntax errors, so one pass reports both kinds. The details go to
// standard error and the count to standard output.
Checked parse_and_check(const fs::path& file, ombrel::Profile profile) {
    const auto text = read_text(file);
    if (!text) return {std::nullopt, cannot_read(file)};
    ombrel::Parsed parsed = ombrel::parse_model(*text);
    // Only the errors are moved out; the model stays whole for the check and for the result.
    std::vector<ombrel::Diagnostic> found = std::move(parsed.errors);
    const auto more = ombrel::check_model(parsed.model, profile);
    found.insert(found.end(), more.begin(), more.end());
    std::ranges::stable_sort(found, {}, &ombrel::Diagnostic::line);
    if (!found.empty()) {
        report(file, found);
        write(stdout, fmt::format("{} : {} erreur(s), profil {}\n", name_of(file), found.size(),
                                  ombrel::profile_name(profile)));
        return {std::nullopt, diagnostics};
    }
    return {std::move(parsed.model), success};
}

int check(const CommandLine& line) {
    if (line.operands.size() != 1 || line.output) return usage_error("check attend un fichier");
    const fs::path file = path_of(line.operands[0]);
    const Checked checked = parse_and_check(file, line.profile);
    if (!checked.model) return checked.exit_code;
    write(stdout,
          fmt::format("{} : {} définition(s), profil {}, aucune erreur\n", name_of(file),
                      ombrel::statement_count(*checked.model), ombrel::profile_name(line.profile)));
    return success;
}

int build(const CommandLine& line) {
    if (line.operands.size() != 1 || !line.output)
        return usage_error("build attend FICHIER -o SORTIE");
    const fs::path file = path_of(line.operands[0]);
    const fs::path output = path_of(*line.output);
    const Checked checked = parse_and_check(file, line.profile);
    if (!checked.model) return checked.exit_code;
    // The output is first opened here, after the checks, so a model with errors leaves an earlier
    // output file untouched.
    if (!write_text(output, ombrel::lower_model(*checked.model, line.profile).dump(2) + "\n")) {
        write(stderr, fmt::format("ombrel : écriture de {} impossible\n", name_of(output)));
        return input_output;
    }
    write(stdout,
          fmt::format("{} -> {} : {} instruction(s), profil {}\n", name_of(file), name_of(output),
                      ombrel::statement_count(*checked.model), ombrel::profile_name(line.profile)));
    return success;
}

void hold_for_interruption() {
    // The callback runs once the child exists and before the wait for it, so the file can be read
    // while the run is held.
    const auto held = ombrel::hold_with_child([](std::int64_t child) {
        // Written aside and renamed, so a reader never sees half of it.
        write_text("attente.pid.partiel", fmt::format("{} {}\n", ombrel::own_process_id(), child));
        // With an error code, a failed rename does not throw out of the callback.
        std::error_code ignored;
        fs::rename("attente.pid.partiel", "attente.pid", ignored);
    });
    // A hold that fails is reported, and the run still goes on to evaluate.
    if (!held) write(stderr, "ombrel : " + held.error() + "\n");
}

// The order of the steps decides the exit code: a malformed model gives 3 and no results file, a
// failed write gives 3 even after an evaluation error, and only then does that error give 2.
int run(const CommandLine& line) {
    if (line.operands.size() != 1 || !line.output) return usage_error("run attend IR -o RESULTATS");
    const fs::path lowered = path_of(line.operands[0]);
    const fs::path results = path_of(*line.output);
    if (variable("OMBREL_DEMO_HOLD_RUN") == "1") hold_for_interruption();
    const auto text = read_text(lowered);
    if (!text) return cannot_read(lowered);
    // Text that is not JSON gives a discarded value instead of an exception. It goes to
    // run_lowered_model like any other, and only the failure reported there is looked at.
    const auto model = nlohmann::ordered_json::parse(*text, nullptr, /*allow_exceptions=*/false);
    const ombrel::RunOutcome outcome = ombrel::run_lowered_model(model);
    if (outcome.failure && outcome.failure->malformed) {
        write(stderr, "ombrel : " + outcome.failure->text + "\n");
        return input_output;
    }
    // After an evaluation error these are the values computed before it. If the third statement
    // divides by zero, the first two are still printed and saved.
    for (const auto& [name, value] : outcome.results.items()) {
        write(stdout, fmt::format("{} = {}\n", name, value.get<double>()));
    }
    // Written on an evaluation error too, since the document then carries the error text beside
    // the partial results.
    if (!write_text(results, ombrel::results_document(outcome).dump(2) + "\n")) {
        write(stderr, fmt::format("ombrel : écriture de {} impossible\n", name_of(results)));
        return input_output;
    }
    if (outcome.failure) {
        write(stderr, "erreur " + outcome.failure->text + "\n");
        return evaluation_failed;
    }
    return success;
}

// Only syntax matters here: check_model is not called, so a file with unknown or duplicate names
// is still formatted, and a given profile changes nothing.
int format(const CommandLine& line) {
    if (line.operands.size() != 1 || line.output) return usage_error("fmt attend un fichier");
    const fs::path file = path_of(line.operands[0]);
    const auto text = read_text(file);
    if (!text) return cannot_read(file);
    const ombrel::Parsed parsed = ombrel::parse_model(*text);
    // A line with a syntax error holds no statement in the model, so writing the model back would
    // lose that line; the file is left as it was.
    if (!parsed.errors.empty()) {
        report(file, parsed.errors);
        return diagnostics;
    }
    if (!write_text(file, ombrel::format_model(parsed.model))) {
        write(stderr, fmt::format("ombrel : écriture de {} impossible\n", name_of(file)));
        return input_output;
    }
    return success;
}

int explain(const CommandLine& line) {
    if (line.operands.size() != 1) return usage_error("explain attend un code");
    const auto* code = ombrel::find_diagnostic_code(line.operands[0]);
    if (!code) {
        write(stderr,
              fmt::format("{} : code inconnu de cette version d'OMBREL\n", line.operands[0]));
        return diagnostics;
    }
    // Written exactly as the table holds it, with no line end added.
    write(stdout, code->explanation);
    return success;
}

int run_tool(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return usage_error("commande attendue");
    const std::string& command = arguments[0];
    // Tested before anything else, so the child of a held run only sleeps, whatever switches it
    // inherits from its parent's environment. Its 120 seconds bound the time the parent is held.
    if (command == ombrel::pause_argument) {
        std::this_thread::sleep_for(std::chrono::seconds(120));
        return success;
    }
    if (command == "--version") {
        write(stdout, std::string(version_text) + "\n");
        const auto code = variable("OMBREL_DEMO_VERSION_EXIT");
        // Text that does not start with a number counts as 0.
        return code ? std::atoi(code->c_str()) : success;
    }
    // Comes before the options are read, so a silenced command prints nothing even when its
    // command line is wrong.
    if (variable("OMBREL_DEMO_SILENT_FAIL") == command) return diagnostics;

    std::string problem;
    const auto line = read_command_line(
        std::vector<std::string>(arguments.begin() + 1, arguments.end()), problem);
    if (!line) return usage_error(problem);
    if (command == "check") return check(*line);
    if (command == "build") return build(*line);
    if (command == "run") return run(*line);
    if (command == "fmt") return format(*line);
    if (command == "explain") return explain(*line);
    // Reached only once the options have been read, so an unknown command followed by a bare
    // "--profile" is refused for the missing value first.
    return usage_error("commande inconnue " + command);
}

}  // namespace

#ifdef _WIN32
// Arguments arrive as UTF-16; the tool works in UTF-8, and writes its lines as they are, with
// no line-end translation.
int wmain(int argc, wchar_t** argv) {
    for (FILE* stream : {stdout, stderr})
        _setmode(_fileno(stream), _O_BINARY);
    std::vector<std::string> arguments;
    for (int index = 1; index < argc; ++index) {
        // The length -1 makes the size include the terminating zero: "é" gives 3, for a string of
        // 2 bytes. A failed conversion gives 0.
        const int size =
            WideCharToMultiByte(CP_UTF8, 0, argv[index], -1, nullptr, 0, nullptr, nullptr);
        std::string text(size > 0 ? size - 1 : 0, '\0');
        if (size > 1) {
            // The last byte written is the zero, which falls on the string's own terminator. An
            // empty argument skips this call but is still added, so the others keep their
            // positions.
            WideCharToMultiByte(CP_UTF8, 0, argv[index], -1, text.data(), size, nullptr, nullptr);
        }
        arguments.push_back(std::move(text));
    }
    return run_tool(arguments);
}
#else
int main(int argc, char** argv) {
    return run_tool(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
