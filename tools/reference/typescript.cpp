/*
 * Writes the TypeScript definitions by building one block of text from each table and handing all
 * of them to fill_template. Each block carries its own indentation to suit the place it takes in
 * the template, and an error comes from the template's placeholders alone.
 */
#include "typescript.h"

#include <set>

#include <fmt/format.h>

#include "commands/command_reference.h"
#include "commands/command_registry.h"
#include "commands/page_api/interface_reference.h"
#include "commands/page_api/interface_version.h"
#include "events.h"
#include "menu_items.h"
#include "template_text.h"

namespace ordovan::reference {

namespace {

// The text must not contain the sign that closes a block comment, or the rest of it would be read
// as TypeScript.
std::string comment(std::string_view text) {
    return fmt::format("    /** {} */\n", text);
}

std::string arguments_type(const commands::CommandDoc& doc) {
    if (doc.arguments.empty()) return "{}";
    std::string type = "{ ";
    for (const commands::ArgumentDoc& argument : doc.arguments) {
        // The opening "{ " has two characters, so a longer string means an argument is already
        // there and needs a separator.
        if (type.size() > 2) type += "; ";
        const bool optional = argument.presence == commands::Presence::optional;
        // An optional argument of type T comes out as "key?: T | null", since the shell takes null
        // as absent.
        type += fmt::format("{}{}: {}{}", argument.key, optional ? "?" : "",
                            commands::kind_type(argument.kind), optional ? " | null" : "");
    }
    return type + " }";
}

std::string commands_block() {
    std::string block = "  interface Commands {\n";
    for (const commands::CommandDoc& doc : commands::command_docs()) {
        block += comment(doc.reply);
        // Doubled braces are fmt's way of writing a single one.
        block += fmt::format("    {}: {{ args: {}; reply: {} }};\n", doc.name, arguments_type(doc),
                             doc.reply_type);
    }
    return block + "  }";
}

std::string events_block() {
    std::string block = "  interface Events {\n";
    for (const EventDoc& event : shell_events()) {
        block += comment(fmt::format("To {}: {}.", event.sent_to, event.payload));
        block += fmt::format("    \"{}\": {};\n", event.name, event.payload_type);
    }
    return block + "  }";
}

std::string groups_block() {
    std::string block;
    for (const commands::page_api::GroupDoc& group : commands::page_api::interface_groups()) {
        // type_name names the interface, while path is what a page author writes to reach it.
        block += fmt::format("  /** {}: {}. */\n  interface {} {{\n", group.path, group.meaning,
                             group.type_name);
        for (const commands::page_api::MemberDoc& member : group.members) {
            block += comment(member.reply);
            block += fmt::format("    {};\n", member.signature);
        }
        block += "  }\n";
    }
    return block;
}

std::string menu_block() {
    std::string block =
        "  /** The methods of window.menuHandlers that menu items call. */\n"
        "  interface MenuHandlers {\n";
    std::set<std::string> seen;
    for (const MenuItemDoc& item : menu_items()) {
        // Several items may call the same method; insert reports a repeat, so each method is
        // declared once. Items without a method are dropped first.
        if (item.page_method.empty() || !seen.insert(item.page_method).second) continue;
        block += fmt::format("    {}(): void;\n", item.page_method);
    }
    return block + "  }";
}

}  // namespace

std::expected<std::string, std::string> typescript_definitions(std::string template_text) {
    // These names match some of the kit's placeholders, but the contents differ, so the templates
    // are not interchangeable.
    return fill_template(std::move(template_text),
                         {{"VERSION", std::string(commands::page_api::interface_version)},
                          {"COMMANDS", commands_block()},
                          {"EVENTS", events_block()},
                          {"GROUPS", groups_block()},
                          {"MENU", menu_block()}});
}

}  // namespace ordovan::reference
