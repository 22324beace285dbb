/*
 * Keeps the windows as QPointers beside their shared wrappers, in the order they were added. A
 * window deleted elsewhere turns its pointer null, and the lookups by label and the lists pass
 * over that entry until forget sweeps it out.
 */
#include "shell/qt/window_registry.h"

#include <algorithm>

namespace ordovan::shell::qt {

void WindowRegistry::add(ShellWindow* window, std::shared_ptr<Window> wrapper) {
    windows_.emplace_back(window, std::move(wrapper));
}

ShellWindow* WindowRegistry::find(std::string_view label) const {
    for (const auto& [window, wrapper] : windows_) {
        if (!window.isNull() && window->label() == label) return window.data();
    }
    return nullptr;
}

std::shared_ptr<Window> WindowRegistry::wrapper_of(std::string_view label) const {
    const ShellWindow* window = find(label);
    // Null must not reach the other overload: a cleared QPointer equals null, so it would match
    // the entry of a window already gone and hand out its wrapper.
    return window != nullptr ? wrapper_of(window) : nullptr;
}

std::shared_ptr<Window> WindowRegistry::wrapper_of(const ShellWindow* window) const {
    for (const auto& [candidate, wrapper] : windows_) {
        if (candidate == window) return wrapper;
    }
    return nullptr;
}

std::vector<std::shared_ptr<Window>> WindowRegistry::wrappers() const {
    std::vector<std::shared_ptr<Window>> open;
    for (const auto& [window, wrapper] : windows_) {
        if (!window.isNull()) open.push_back(wrapper);
    }
    return open;
}

std::vector<ShellWindow*> WindowRegistry::open() const {
    std::vector<ShellWindow*> open;
    for (const auto& [window, wrapper] : windows_) {
        if (!window.isNull()) open.push_back(window.data());
    }
    return open;
}

std::vector<std::string> WindowRegistry::labels() const {
    std::vector<std::string> labels;
    for (const ShellWindow* window : open())
        labels.push_back(window->label());
    return labels;
}

void WindowRegistry::forget(std::string_view label) {
    std::erase_if(windows_, [&](const auto& entry) {
        // The null test comes first, since a window that is gone has no label to read.
        return entry.first.isNull() || entry.first->label() == label;
    });
}

void WindowRegistry::destroy_all() {
    // Deleting a null pointer does nothing, so entries of windows already gone need no test.
    for (auto& [window, wrapper] : windows_)
        delete window.data();
    windows_.clear();
}

}  // namespace ordovan::shell::qt
