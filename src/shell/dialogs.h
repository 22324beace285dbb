// The dialogs a page may open: files to open or save, and messages, as the shell's logic asks
// for them and reads what the user chose.
#pragma once

#include <string>
#include <vector>

namespace ordovan::shell {

// "Images" for the extensions "png" and "jpg".
struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
    bool operator==(const FileFilter&) const = default;
};

struct DialogRequest {
    enum class Kind { open, save, message };
    enum class Level { info, warning, error };
    // The buttons of a message: one to close it, or a question.
    enum class Buttons { ok, yes_no, ok_cancel };

    Kind kind = Kind::message;
    std::string title;  // the system's own when empty
    // open and save
    std::string default_path;
    std::vector<FileFilter> filters;
    bool folder = false;  // open: a folder rather than a file
    bool many = false;    // open: one file or more
    // message
    std::string message;
    Level level = Level::info;
    Buttons buttons = Buttons::ok;

    bool operator==(const DialogRequest&) const = default;
};

// What the user answered: whether they accepted (Open, Save, OK or Yes), and the paths chosen.
struct DialogAnswer {
    bool accepted = false;
    std::vector<std::string> paths;
};

}  // namespace ordovan::shell
