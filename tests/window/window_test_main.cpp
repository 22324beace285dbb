// Entry point of the real-window test programs: one QApplication for the process, created
// the way the ordovan program creates it.
#include <QApplication>
#include <QLoggingCategory>

#include <gtest/gtest.h>

#include "shell/qt/qt_shell.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    ordovan::shell::qt::register_embedded_scheme();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
