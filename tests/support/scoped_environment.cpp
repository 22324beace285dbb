#include "support/scoped_environment.h"

#include <cstdlib>
#include <ranges>

#include "platform/environment.h"
#include "platform/paths.h"

namespace ordovan::testing {

namespace {

void put(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value.value_or("").c_str());
#else
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
#endif
}

}  // namespace

ScopedEnvironment::~ScopedEnvironment() {
    for (const auto& [name, value] : std::views::reverse(saved_)) put(name, value);
}

void ScopedEnvironment::remember(const std::string& name) {
    saved_.emplace_back(name, platform::environment_variable(name));
}

void ScopedEnvironment::set(const std::string& name, const std::string& value) {
    remember(name);
    put(name, value);
}

void ScopedEnvironment::set(const std::string& name, const std::filesystem::path& value) {
    set(name, platform::path_to_utf8(value));
}

void ScopedEnvironment::unset(const std::string& name) {
    remember(name);
    put(name, std::nullopt);
}

IsolatedUserFolders::IsolatedUserFolders() {
    environment_.set("LOCALAPPDATA", local());
    environment_.set("APPDATA", roaming());
    environment_.set("ORDOVAN_REGISTRY_DIR", registry());
    environment_.set("HOME", root_ / "home");
    environment_.set("XDG_DATA_HOME", root_ / "home" / "data");
    environment_.set("XDG_CONFIG_HOME", root_ / "home" / "config");
    environment_.unset("ORDOVAN_ADDONS_DIR");
}

}  // namespace ordovan::testing
