// Entry point of the real-window test programs: one QApplication for the process, created
// the way the ordovan program creates it.
#include <QApplication>

#include <gtest/gtest.h>

#include "gui/crash_trace.h"
#include "main/backend_launcher.h"
#include "shell/engine_environment.h"
#include "shell/qt/ui_thread.h"
#include "shell/qt/web_engine_preparation.h"

int main(int argc, char** argv) {
    ordovan::testing::print_stack_on_crash();
    ordovan::shell::choose_engine_environment(ordovan::main::BackendEndpoint{}.host);
    ::testing::InitGoogleTest(&argc, argv);
    ordovan::shell::qt::prepare_web_engine();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // The tests run the UI thread's events while they wait.
    const ordovan::shell::qt::UiThread::Loop loop;
    return RUN_ALL_TESTS();
}
