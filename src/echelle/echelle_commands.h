// The page commands of displays and scaling.
#pragma once

#include "commands/command_registry.h"

namespace ordovan::echelle {

using CommandResult = std::expected<platform::Json, std::string>;

CommandResult ecrans_lister(const commands::CommandRequest& request);
CommandResult echelle_info(const commands::CommandRequest& request);
CommandResult echelle_definir(const commands::CommandRequest& request);

}  // namespace ordovan::echelle
