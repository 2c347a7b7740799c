#include "TestSupport.h"

#include "USettings.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

namespace VlrTest {

namespace {
QTemporaryDir* g_home = nullptr;
QtMessageHandler g_previous = nullptr;
int g_stray = 0;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QObject::connect"))) {
        if (QTest::currentTestFunction()) {
            QTest::qFail(qPrintable(QStringLiteral("connection warning: ") + message),
                         context.file ? context.file : __FILE__, context.line);
        } else {
            ++g_stray;
            std::fprintf(stderr, "FAIL: connection warning outside a test function: %s\n", qPrintable(message));
        }
    }
    if (g_previous)
        g_previous(type, context, message);
}
} // namespace

void prepareEnvironment()
{
    if (g_home)
        return;
    g_home = new QTemporaryDir(testFolderTemplate());
    const QByteArray home = g_home->path().toUtf8();
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("XDG_DOCUMENTS_DIR", home + "/Documents");
    QDir(g_home->path()).mkpath("Documents");
    QDir(g_home->path()).mkpath("app");
    USettings::setSettingsFolder(g_home->path() + "/app");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    // QtTest's watchdog (as in Qt 6.4) keeps its first deadline when it wakes too late to see a row end before the
    // next one begins, as on a loaded machine: its limit for one row then bounds the whole run, and a run of short
    // rows longer than that is aborted as "timed out". Its limit is set just under CTest's for the whole program
    // (TIMEOUT 600 in tests/CMakeLists.txt), so that a run that hangs still ends with QtTest's stack trace.
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "570000");
    // The temporary home is removed when the program ends.
    std::atexit([] {
        delete g_home;
        g_home = nullptr;
    });
}

QString homeFolder() { return g_home ? g_home->path() : QDir::homePath(); }

QString testFolderTemplate() { return QDir::tempPath() + "/vlr-test-XXXXXX"; }

void installMessageHandler() { g_previous = qInstallMessageHandler(handler); }

int strayConnectionWarnings() { return g_stray; }

} // namespace VlrTest
