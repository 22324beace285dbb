// What each page command takes, answers and may reject with, as the pages' authors read it:
// the source of the generated command reference, the TypeScript definitions and the page test
// kit. One row per row of the command table, in its order.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace ordovan::commands {

// The kinds the arguments reader takes (platform/arguments.h).
enum class ArgumentKind { string, boolean, number, int32, uint64, string_list, geometry };

enum class Presence { required, optional };

struct ArgumentDoc {
    std::string_view key;
    ArgumentKind kind;
    Presence presence;
    std::string_view meaning;
};

struct CommandDoc {
    std::string_view name;
    // In the order the command reads them: the first that fails decides the rejection.
    std::vector<ArgumentDoc> arguments;
    std::string_view reply_type;  // TypeScript, with the records of the definitions file
    std::string_view reply;       // what it answers, in words
    // The command's own rejection texts; NAME-like words in capitals stand for values.
    std::vector<std::string_view> errors;
    std::string_view example;  // a JSON text of a typical answer
};

std::span<const CommandDoc> command_docs();

// How a kind is written in the page kit, named in the reference, and typed in TypeScript.
std::string_view kind_code(ArgumentKind kind);
std::string_view kind_name(ArgumentKind kind);
std::string_view kind_type(ArgumentKind kind);

}  // namespace ordovan::commands
