// The page commands of the OMBREL tool integration, as rows of the command registry.
#pragma once

#include <expected>
#include <string>

#include "commands/command_registry.h"
#include "platform/json.h"

namespace ordovan::ombrel {

using CommandResult = std::expected<platform::Json, std::string>;

CommandResult ombrel_info_command(const commands::CommandRequest& request);
CommandResult ombrel_verifier_command(const commands::CommandRequest& request);
CommandResult ombrel_executer_command(const commands::CommandRequest& request);
CommandResult ombrel_interrompre_command(const commands::CommandRequest& request);
CommandResult ombrel_formater_command(const commands::CommandRequest& request);
CommandResult ombrel_expliquer_command(const commands::CommandRequest& request);
CommandResult ombrel_epingler_command(const commands::CommandRequest& request);
CommandResult ombrel_bases_command(const commands::CommandRequest& request);
CommandResult phreeqc_chemin_command(const commands::CommandRequest& request);

}  // namespace ordovan::ombrel
