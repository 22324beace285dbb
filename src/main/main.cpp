// The ordovan program: the instance claim, the start-up of the shell's logic, then the
// desktop shell on Qt.
#include "config/backend_endpoint.h"
#include "echelle/startup_fit.h"
#include "editions/edition.h"
#include "main/application.h"
#include "main/backend_launcher.h"
#include "main/developer_tools.h"
#include "main/engine_sandbox.h"
#include "main/run_logs.h"
#include "main/single_instance.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/paths.h"
#include "shell/engine_environment.h"
#include "shell/qt/qt_shell.h"

int main(int argc, char** argv) {
    using namespace ordovan;
    // Before any line is written: on Windows, the lines reach the console the program was
    // started from.
    platform::attach_to_parent_console();
    // Then, while no thread runs: the environment the engine will read.
    shell::choose_engine_environment(config::backend_host);
    const std::string appdata_subdir =
        editions::read_edition_quietly(platform::executable_folder()).appdata_subdir;
    main::start_run_logs(appdata_subdir);
    // Before anything else: a later launch only hands over to the running shell.
    main::InstanceClaim instance = main::claim_instance(appdata_subdir);
    if (instance.another_runs) return 0;
    // Before the engine starts, which would drop its namespace sandbox without a word.
    main::tell_reduced_sandbox();
    main::Application application =
        main::Application::start(platform::command_line_arguments(argc, argv), &instance);
    main::SetupAttachments attachments;
    attachments.fit_main_window = echelle::fit_main_window;
    attachments.backend = main::launcher_settings();
    // What the engine reads of the program's arguments, without remote debugging unless asked
    // for with the developer tools; it must last as long as the application.
    std::vector<std::string> engine_arguments =
        main::refuse_remote_debugging(std::vector<std::string>(argv, argv + argc));
    std::vector<char*> engine_argv;
    for (std::string& argument : engine_arguments)
        engine_argv.push_back(argument.data());
    engine_argv.push_back(nullptr);
    int engine_argc = static_cast<int>(engine_arguments.size());
    return shell::qt::run_qt_shell(engine_argc, engine_argv.data(),
                                   application.definition(std::move(attachments)));
}
