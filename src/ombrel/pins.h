// The tool path and the tool root the page pins for this run of the shell (never stored), and
// the configured value each gives together with its environment variable.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ordovan::ombrel {

// One pinned text behind its own lock, held only to read or write it.
class Pin {
public:
    // Keeps the value as given (untrimmed) when it holds more than white space; a missing or
    // blank value clears the pin.
    void set(const std::optional<std::string>& value);
    std::optional<std::string> get() const;

private:
    mutable std::mutex lock_;
    std::optional<std::string> value_;
};

// The pin of the tool executable and the pin of the folder that holds the tool.
Pin& pinned_path();
Pin& pinned_root();

// The pinned text when there is one, else the environment variable when it holds more than
// white space (as read, untrimmed), else nothing.
std::optional<std::filesystem::path> configured_value(const Pin& pin, std::string_view variable);

// The pinned path or ORDOVAN_OMBREL_PATH.
std::optional<std::filesystem::path> configured_tool_path();
// The pinned root or OMBREL_HOME.
std::optional<std::filesystem::path> configured_root();

// Both pins are always written: a call with only `chemin` also clears the root.
void ombrel_epingler(const std::optional<std::string>& chemin,
                     const std::optional<std::string>& racine);

}  // namespace ordovan::ombrel
