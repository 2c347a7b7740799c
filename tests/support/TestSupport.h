#pragma once

#include <QApplication>
#include <QString>
#include <QtTest>

// Every test program starts through VLR_TEST_MAIN so that it
// - runs with its own temporary HOME, XDG folders and settings file (no test touches the user's own), and
// - fails when Qt reports a broken string-form connection ("QObject::connect: ..."), which is otherwise silent.
namespace VlrTest {

// Creates the temporary home and points HOME, XDG_* and the settings file into it. Call before QApplication.
void prepareEnvironment();
// The temporary home folder of this test program.
QString homeFolder();
// Template for every QTemporaryDir a test makes: the default one ("<program>-XXXXXX") is named as the program
// names its own private folders in the temporary folder, which another run's sweep may remove.
QString testFolderTemplate();
// Installs the message handler that turns connection warnings into test failures.
void installMessageHandler();
// Number of connection warnings seen outside a running test function (reported by the program's exit code).
int strayConnectionWarnings();

} // namespace VlrTest

#define VLR_TEST_MAIN(TestObject)                                                                                  \
    int main(int argc, char** argv)                                                                                \
    {                                                                                                              \
        VlrTest::prepareEnvironment();                                                                             \
        QApplication app(argc, argv);                                                                              \
        VlrTest::installMessageHandler();                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
        int rc = 0;                                                                                                \
        {                                                                                                          \
            TestObject tc;                                                                                         \
            rc = QTest::qExec(&tc, argc, argv);                                                                    \
        }                                                                                                          \
        /* Objects released with deleteLater() during the last test are freed before the program ends. */         \
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);                                       \
        return rc != 0 ? rc : (VlrTest::strayConnectionWarnings() ? 1 : 0);                                       \
    }
