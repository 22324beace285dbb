// ordovan_reference: writes the pages' authors' reference, the TypeScript definitions and the
// page test kit from the shell's own tables.
//   ordovan_reference TEMPLATE_FOLDER BRIDGE_SCRIPT OUTPUT_FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "commands/command_reference.h"
#include "commands/command_registry.h"
#include "markdown.h"
#include "page_kit.h"
#include "platform/files.h"
#include "typescript.h"

namespace {

namespace fs = std::filesystem;
using namespace ordovan;

// The reference follows the registry row by row: a command without its row, or a row without
// its command, is a failure here rather than a hole in the documents.
std::expected<void, std::string> check_rows() {
    const auto registry = commands::command_table();
    const auto docs = commands::command_docs();
    for (std::size_t at = 0; at < std::max(registry.size(), docs.size()); ++at) {
        const std::string_view command = at < registry.size() ? registry[at].name : "(none)";
        const std::string_view documented = at < docs.size() ? docs[at].name : "(none)";
        if (command != documented) {
            return std::unexpected(
                fmt::format("row {} of the registry is {} but the reference describes {}", at + 1,
                            command, documented));
        }
    }
    return {};
}

std::expected<void, std::string> write(const fs::path& file, const std::string& text) {
    if (auto current = platform::read_utf8_file(file); current && *current == text) return {};
    return platform::replace_file_atomically(file, text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fmt::print(stderr, "usage: {} TEMPLATE_FOLDER BRIDGE_SCRIPT OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path templates = argv[1];
    const fs::path output = argv[3];
    auto fail = [](const std::string& error) {
        fmt::print(stderr, "ordovan_reference: {}\n", error);
        return 1;
    };
    if (auto rows = check_rows(); !rows) return fail(rows.error());
    auto bridge = platform::read_utf8_file(argv[2]);
    auto definitions_template = platform::read_utf8_file(templates / "ordovan-shell.d.ts.in");
    auto kit_template = platform::read_utf8_file(templates / "ordovan-shell-mock.js.in");
    for (const auto* read : {&bridge, &definitions_template, &kit_template}) {
        if (!*read) return fail(read->error());
    }
    auto definitions = reference::typescript_definitions(std::move(*definitions_template));
    if (!definitions) return fail(definitions.error());
    auto kit = reference::page_kit_script(std::move(*kit_template), *bridge);
    if (!kit) return fail(kit.error());

    std::error_code error;
    fs::create_directories(output, error);
    const std::pair<const char*, std::string> files[] = {
        {"command-reference.md", reference::reference_markdown()},
        {"ordovan-shell.d.ts", std::move(*definitions)},
        {"ordovan-shell-mock.js", std::move(*kit)},
        // For the kit's own test: what a page must find on window.ordovanShell.
        {"interface-members.json", reference::interface_members_json()},
    };
    for (const auto& [name, text] : files) {
        if (auto written = write(output / name, text); !written) return fail(written.error());
    }
    return 0;
}
