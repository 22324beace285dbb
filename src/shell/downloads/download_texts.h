// The notification-area texts about downloads, in English and French.
#pragma once

#include <string>
#include <string_view>

#include "shell/handlers.h"

namespace ordovan::shell::downloads {

// English for exactly "en", French for every other code (as the menu's labels); the messages
// carry `title`.
DownloadTexts download_texts(std::string_view language, std::string title);

}  // namespace ordovan::shell::downloads
