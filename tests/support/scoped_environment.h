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

#ifdef _WIN32
// Points this process's registry hives (the current user's and the machine's) at fresh keys of
// its own, removed with the object.
class PrivateUserHive {
public:
    PrivateUserHive();
    ~PrivateUserHive();
    PrivateUserHive(const PrivateUserHive&) = delete;
    PrivateUserHive& operator=(const PrivateUserHive&) = delete;

private:
    std::wstring name_;
};

// Sets a string value of the machine's hive, which a test reaches through PrivateUserHive.
void set_machine_registry_string(const std::wstring& key, const std::wstring& name,
                                 const std::wstring& value);
#endif

// Points every per-user store of the shell (LOCALAPPDATA, APPDATA, the registry store, HOME
// and the XDG folders; on Windows the current user's registry hive) at places of its own, so a
// test never touches the real user's files or settings.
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
#ifdef _WIN32
    PrivateUserHive hive_;
#endif
};

}  // namespace ordovan::testing
