// The shell's open windows in creation order, each with the shell::Window handed out for it.
// On the UI thread.
#pragma once

#include <QPointer>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/qt/shell_window.h"
#include "shell/shell.h"

namespace ordovan::shell::qt {

class WindowRegistry {
public:
    void add(ShellWindow* window, std::shared_ptr<Window> wrapper);
    // The open window with this label, or null.
    ShellWindow* find(std::string_view label) const;
    std::shared_ptr<Window> wrapper_of(std::string_view label) const;
    std::shared_ptr<Window> wrapper_of(const ShellWindow* window) const;
    std::vector<std::shared_ptr<Window>> wrappers() const;
    // The open windows.
    std::vector<ShellWindow*> open() const;
    std::vector<std::string> labels() const;
    // Takes the window with this label, and those already gone, off the list.
    void forget(std::string_view label);
    // Deletes every window.
    void destroy_all();

private:
    std::vector<std::pair<QPointer<ShellWindow>, std::shared_ptr<Window>>> windows_;
};

}  // namespace ordovan::shell::qt
