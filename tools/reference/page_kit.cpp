/*
 * Turns the tables into JavaScript object literals and sets them, with the bridge script, into the
 * test kit's template; a second function lists the interface's members as JSON. Every example is
 * parsed on the way, and the first one that fails ends the generation with an error naming its
 * command or channel.
 */
#include "page_kit.h"

#include <fmt/format.h>

#include "commands/command_reference.h"
#include "commands/page_api/interface_reference.h"
#include "commands/page_api/interface_version.h"
#include "menu_items.h"
#include "platform/json.h"
#include "template_text.h"

namespace ordovan::reference {

namespace {

using platform::Json;

// The example as a JSON value; a table's typo fails the generation.
std::expected<Json, std::string> example_of(std::string_view name, std::string_view text) {
    auto value = platform::parse_json_strict(text);
    if (!value)
        return std::unexpected(fmt::format("{}: its example is not JSON: {}", name, value.error()));
    return std::move(*value);
}

// One line per key, so that the kit reads as a table.
std::string object_text(const Json& object) {
    // The comma after the last entry is allowed in a JavaScript object literal but not in JSON, so
    // this text belongs in a script. dump quotes and escapes the keys.
    std::string text = "{\n";
    for (const auto& [key, value] : object.items()) {
        text += fmt::format("    {}: {},\n", Json(key).dump(), value.dump());
    }
    return text + "  }";
}

}  // namespace

std::expected<std::string, std::string> page_kit_script(std::string template_text,
                                                        const std::string& bridge_script) {
    Json arguments = Json::object();
    Json command_examples = Json::object();
    for (const commands::CommandDoc& doc : commands::command_docs()) {
        Json list = Json::array();
        for (const commands::ArgumentDoc& argument : doc.arguments) {
            // Each argument becomes a list of three: its key, its kind code, and true when it is
            // required. The order of arguments is kept.
            list.push_back({argument.key, commands::kind_code(argument.kind),
                            argument.presence == commands::Presence::required});
        }
        // A command without arguments still gets an entry, with an empty list.
        arguments[std::string(doc.name)] = std::move(list);
        auto example = example_of(doc.name, doc.example);
        if (!example) return std::unexpected(example.error());
        command_examples[std::string(doc.name)] = std::move(*example);
    }
    Json channel_examples = Json::object();
    for (const commands::page_api::GroupDoc& group : commands::page_api::interface_groups()) {
        for (const commands::page_api::MemberDoc& member : group.members) {
            // A member without a channel is skipped before its example is parsed, so it needs
            // none.
            if (member.channel.empty()) continue;
            auto example = example_of(member.channel, member.example);
            if (!example) return std::unexpected(example.error());
            // When members share a channel, the last one's example stays.
            channel_examples[std::string(member.channel)] = std::move(*example);
        }
    }
    Json scripts = Json::object();
    for (const MenuItemDoc& item : menu_items())
        scripts[item.id] = item.script;
    // fill_template searches text it has already filled in, so the bridge script comes last:
    // whatever it contains is then not searched for the other placeholders.
    return fill_template(std::move(template_text),
                         {{"VERSION", std::string(commands::page_api::interface_version)},
                          {"COMMANDS", object_text(arguments)},
                          {"EXAMPLES", object_text(command_examples)},
                          {"CHANNELS", object_text(channel_examples)},
                          {"MENU", object_text(scripts)},
                          {"BRIDGE", bridge_script}});
}

std::string interface_members_json() {
    // invoke belongs to no group, so it is put in by hand ahead of the "path.member" names.
    Json members = Json::array({"invoke"});
    for (const commands::page_api::GroupDoc& group : commands::page_api::interface_groups()) {
        for (const commands::page_api::MemberDoc& member : group.members) {
            members.push_back(
                fmt::format("{}.{}", group.path, commands::page_api::member_name(member)));
        }
    }
    return members.dump(2) + "\n";
}

}  // namespace ordovan::reference
