#include "ombrel_fixture.h"

#include <chrono>

#include "commands/security_token.h"
#include "ombrel/pins.h"
#include "platform/paths.h"

#ifdef _WIN32
#include "platform/win32/wide_text.h"
#endif

namespace ordovan::ombrel::testing {

namespace {

// Only keeps a broken command from hanging the run; correct runs never wait this long.
constexpr auto patience = std::chrono::seconds(60);

}  // namespace

PendingAnswer::PendingAnswer() : shared_(std::make_shared<Shared>()) {}

shell::Reply PendingAnswer::reply() const {
    return shell::Reply([shared = shared_](bool ok, std::string payload) {
        Answer answer;
        answer.ok = ok;
        if (ok) {
            answer.value = Json::parse(payload);
        } else {
            answer.error = std::move(payload);
        }
        std::lock_guard guard(shared->lock);
        shared->answer = std::move(answer);
        shared->arrived.notify_all();
    });
}

Answer PendingAnswer::wait() const {
    std::unique_lock guard(shared_->lock);
    if (!shared_->arrived.wait_for(guard, patience, [&] { return shared_->answer.has_value(); })) {
        ADD_FAILURE() << "no answer";
        return {false, nullptr, "no answer"};
    }
    return *shared_->answer;
}

bool PendingAnswer::answered() const {
    std::lock_guard guard(shared_->lock);
    return shared_->answer.has_value();
}

OmbrelTest::OmbrelTest()
    : state_(std::in_place, commands::SecurityToken::generate().value(),
             std::vector<std::string>{}) {
    fs::create_directories(temp());
    fs::create_directories(program_files());
    fs::create_directories(search_path());
    auto& variables = environment();
    variables.set(::ordovan::testing::temp_folder_variable, temp());
    variables.set("ProgramFiles", program_files());
    variables.set("PATH", search_path());
    for (const char* name :
         {"ProgramFiles(x86)", "ORDOVAN_OMBREL_PATH", "OMBREL_HOME", "PHREEQC_EXE", "OMBREL_ENGINE",
          "OMBREL_DEMO_VERSION_EXIT", "OMBREL_DEMO_SILENT_FAIL", "OMBREL_DEMO_HOLD_RUN"}) {
        variables.unset(name);
    }
    ombrel_epingler(std::nullopt, std::nullopt);
}

OmbrelTest::~OmbrelTest() {
    state_.reset();
    ombrel_epingler(std::nullopt, std::nullopt);
}

void OmbrelTest::register_machine_path(std::string_view value) const {
#ifdef _WIN32
    ::ordovan::testing::set_machine_registry_string(L"SOFTWARE\\Ordovan\\OMBREL\\Cli", L"Path",
                                                    platform::win32::to_wide(value));
    return;
#endif
    Json values = Json::object();
    values["Path"] = std::string(value);
    ::ordovan::testing::write_file(
        folders_.registry() / "HKEY_LOCAL_MACHINE" / "SOFTWARE" / "Ordovan" / "OMBREL" / "Cli.json",
        values.dump());
}

void OmbrelTest::use_demo_tool() {
    environment().set("ORDOVAN_OMBREL_PATH", demo_tool());
}

void OmbrelTest::use_script_tool(std::string_view body) {
    const fs::path script = place_ / "script-tool";
    ::ordovan::testing::write_file(script, "#!/bin/sh\n" + std::string(body) + "\n");
    fs::permissions(script, fs::perms::owner_all);
    environment().set("ORDOVAN_OMBREL_PATH", script);
}

std::vector<std::string> OmbrelTest::work_folders() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp())) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("ordovan-ombrel-")) names.push_back(name);
    }
    return names;
}

PendingAnswer OmbrelTest::start(std::string_view name, const Json& arguments) {
    PendingAnswer pending;
    commands::CommandContext context{
        shell_,
        *state_,
        config::ConfigStores{folders_.local() / "config.json", "Software\\Ordovan", place_.path()},
        folders_.local() / "ui_state.json",
        edition,
        backend_host,
        backend_port};
    commands::dispatch_command(std::move(context), {std::string(name), arguments, "main"},
                               pending.reply());
    return pending;
}

Answer OmbrelTest::call(std::string_view name, const Json& arguments) {
    return start(name, arguments).wait();
}

void make_file(const fs::path& path) {
    ::ordovan::testing::write_file(path, "");
}

fs::path demo_tool() {
    return OMBREL_DEMO_TOOL;
}

}  // namespace ordovan::ombrel::testing
