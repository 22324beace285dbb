// The groups of window.ordovanShell beside `invoke` — app, fs, window and its handles, opener,
// dialog, event — as the pages' authors read them: the source of the generated reference, the
// TypeScript definitions and the page test kit.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace ordovan::commands::page_api {

struct MemberDoc {
    // TypeScript, as the definitions file declares it: `name(parameters): Result`.
    std::string_view signature;
    std::string_view reply;  // what it gives, in words
    // Its own rejection texts; NAME-like words in capitals stand for values.
    std::vector<std::string_view> errors;
    // The channel method it travels as (argument checks name it), or empty when it answers in
    // the page without asking the shell.
    std::string_view channel;
    // A JSON text of what the channel answers, for the test kit; empty without a channel.
    std::string_view example;
};

struct GroupDoc {
    // The path from window.ordovanShell ("window.getCurrent()" for the handles).
    std::string_view path;
    std::string_view type_name;  // its TypeScript interface
    std::string_view meaning;
    std::vector<MemberDoc> members;
};

std::span<const GroupDoc> interface_groups();

// The member's name: its signature up to the parameters.
std::string_view member_name(const MemberDoc& member);

}  // namespace ordovan::commands::page_api
