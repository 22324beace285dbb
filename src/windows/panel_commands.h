// The page commands of the detached panel windows.
#pragma once

#include "commands/command_registry.h"

namespace ordovan::windows {

using CommandResult = std::expected<platform::Json, std::string>;

CommandResult fenetre_panneau_ouvrir(const commands::CommandRequest& request);
CommandResult fenetre_panneau_fermer(const commands::CommandRequest& request);
CommandResult fenetres_panneaux_lister(const commands::CommandRequest& request);
CommandResult fenetre_panneau_deplacer(const commands::CommandRequest& request);
CommandResult fenetre_panneau_geometrie(const commands::CommandRequest& request);

}  // namespace ordovan::windows
