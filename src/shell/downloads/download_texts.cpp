#include "shell/downloads/download_texts.h"

#include <utility>

namespace ordovan::shell::downloads {

DownloadTexts download_texts(std::string_view language, std::string title) {
    if (language == "en") return {std::move(title), "File saved: ", "Download failed: "};
    return {std::move(title), "Fichier enregistré : ", "Échec du téléchargement : "};
}

}  // namespace ordovan::shell::downloads
