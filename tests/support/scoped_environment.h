// Environment changes that last for one test.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace ordovan::testing {

// Sets or removes variables; the destructor puts back what was there before.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const std::string& name, const std::string& value);
    void set(const std::string& name, const std::filesystem::path& value);
    void unset(const std::string& name);

private:
    void remember(const std::string& name);
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Points every per-user store of the shell (LOCALAPPDATA, APPDATA, the registry store, HOME
// and the XDG folders) at folders of its own, so a test never touches the real user's files.
class IsolatedUserFolders {
public:
    IsolatedUserFolders();

    const TempDir& root() const { return root_; }
    std::filesystem::path local() const { return root_ / "local"; }
    std::filesystem::path roaming() const { return root_ / "roaming"; }
    std::filesystem::path registry() const { return root_ / "registry"; }
    ScopedEnvironment& environment() { return environment_; }

private:
    TempDir root_;
    ScopedEnvironment environment_;
};

}  // namespace ordovan::testing
