// The ordovan program: the start-up of the shell's logic, then the desktop shell on Qt.
#include <algorithm>

#include "echelle/startup_fit.h"
#include "main/application.h"
#include "main/backend_launcher.h"
#include "shell/qt/qt_shell.h"

int main(int argc, char** argv) {
    using namespace ordovan;
    main::Application application =
        main::Application::start(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    main::SetupAttachments attachments;
    attachments.fit_main_window = echelle::fit_main_window;
    attachments.backend_thread = [settings = main::launcher_settings()](
                                     main::BackendThreadInputs inputs) {
        main::fastapi_thread(settings, std::move(inputs));
    };
    return shell::qt::run_qt_shell(argc, argv, application.definition(std::move(attachments)));
}
