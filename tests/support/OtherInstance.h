#pragma once

// Other instances of the program, each a process of its own running second_instance.cpp, for the tests of what
// instances do to each other and to their folders. The including test program defines SECOND_INSTANCE, the path
// of that program.

#include "FileEntries.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace OtherInstance {

// The data folder of the program whose application name is app: below the test's data home, as the program's own
// is.
inline QString dataFolderOf(const QString& app)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/" + app;
}

// Another instance of the program as a process of its own, with its own extraction folder taken as the program
// takes it for the application name app (what it does is in second_instance.cpp), in environment when one is given.
inline void startInstanceOf(QProcess& other, const QString& app, const QStringList& arguments,
                            const QProcessEnvironment& environment = QProcessEnvironment())
{
    other.setProcessChannelMode(QProcess::SeparateChannels);
    if (!environment.isEmpty())
        other.setProcessEnvironment(environment);
    other.start(SECOND_INSTANCE, QStringList{"own:" + app} + arguments);
}

// The first line an instance prints, once it has printed it; what it printed until then when it ends first, or when
// a minute passes without a line (an instance that hangs).
inline QByteArray firstLineOf(QProcess& other)
{
    const QDeadlineTimer deadline(60000);
    while (!other.canReadLine() && other.state() != QProcess::NotRunning && !deadline.hasExpired())
        other.waitForReadyRead(100);
    return other.canReadLine() ? other.readLine().trimmed() : other.readAllStandardOutput();
}

// Ends an instance that holds what it opened or checked the way the program ends (its input ends, see
// second_instance.cpp) and waits for that, at most a minute; true when it ended well.
inline bool endInstance(QProcess& other)
{
    other.closeWriteChannel();
    return other.waitForFinished(60000) && other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0;
}

// The path an instance printed after its first word ("OPENED <folder>"); "" when the line is not of that word.
inline QString printedFolder(const QByteArray& line, const QByteArray& word)
{
    return line.startsWith(word + ' ') ? QString::fromLocal8Bit(line.mid(word.size() + 1)) : QString();
}

// True when the ordinary user (FileEntries::kOrdinaryUser) may enter the folder at path, every folder above it
// included; always when the test runs as an ordinary user, which is then that user.
inline bool ordinaryUserCanEnter(const QString& path)
{
    if (::geteuid() != 0)
        return true;
    // Asked of the system as that user, in a child that ends at once: the folders above may grant it through a
    // group or an access list as well as through their modes.
    const QByteArray name = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        const bool enters = ::setgroups(0, nullptr) == 0 && ::setgid(FileEntries::kOrdinaryUser) == 0
                            && ::setuid(FileEntries::kOrdinaryUser) == 0 && ::access(name.constData(), X_OK) == 0;
        ::_exit(enters ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A home for another instance run as an ordinary user: the user nobody when the tests run as root (as in CI, where
// root removes what an ordinary user cannot), else the test's own user. Its HOME, XDG folders and temporary folder
// lie in it, so that instance makes its private folders in a folder it may use whatever the test's own temporary
// folder is. The home lies in the test's temporary folder, or in /tmp when that user may not enter the first (root's
// TMPDIR is often a folder of its own home); where it may enter neither, there is no home, and unusable() says why.
class OrdinaryHome
{
public:
    OrdinaryHome()
    {
        const QString own = VlrTest::testFolderTemplate();
        const QString shared = "/tmp/" + QFileInfo(own).fileName();
        if (ordinaryUserCanEnter(QFileInfo(own).path()))
            m_dir = std::make_unique<QTemporaryDir>(own);
        else if (ordinaryUserCanEnter(QFileInfo(shared).path()))
            m_dir = std::make_unique<QTemporaryDir>(shared);
        else
            return;
        for (const char* folder : {".local/share", ".config", ".cache", "app", "runtime", "tmp"})
            QDir(m_dir->path()).mkpath(folder);
        ::chmod(QFile::encodeName(m_dir->filePath("runtime")).constData(), 0700);
    }
    // Why there is no home: the ordinary user may enter neither the test's temporary folder nor /tmp; "" when
    // there is one.
    QString unusable() const
    {
        return m_dir ? QString()
                     : "the ordinary user (" + QString::number(FileEntries::kOrdinaryUser) + ") may enter neither "
                           + QDir::tempPath() + " nor /tmp";
    }
    bool isValid() const { return m_dir && m_dir->isValid(); }
    QString path() const { return m_dir ? m_dir->path() : QString(); }
    // The temporary folder (TMPDIR) of the instances it starts: its private folders lie there.
    QString temporaryFolder() const { return path() + "/tmp"; }
    // Gives the home with all in it to that user and starts an instance (startInstanceOf) as that user, at home
    // here; false when the home could not be given.
    bool start(QProcess& other, const QString& app, const QStringList& arguments) const
    {
        if (!isValid() || !FileEntries::giveAway(path()))
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", path());
        environment.insert("XDG_DATA_HOME", path() + "/.local/share");
        environment.insert("XDG_CONFIG_HOME", path() + "/.config");
        environment.insert("XDG_CACHE_HOME", path() + "/.cache");
        environment.insert("XDG_RUNTIME_DIR", path() + "/runtime");
        environment.insert("TMPDIR", temporaryFolder());
        other.setWorkingDirectory(path());
        other.setChildProcessModifier([] {
            if (::geteuid() == 0
                && (::setgroups(0, nullptr) != 0 || ::setgid(FileEntries::kOrdinaryUser) != 0
                    || ::setuid(FileEntries::kOrdinaryUser) != 0))
                ::_exit(127);
        });
        startInstanceOf(other, app, arguments, environment);
        return true;
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace OtherInstance
