// Design archives: recognising them, unpacking them, finding members, and refusing damaged or hostile ones
// without writing outside the extraction folder or leaving a half-unpacked design behind.

#include "DesignWriter.h"
#include "DialogRecorder.h"
#include "FileEntries.h"
#include "LogCapture.h"
#include "MountNamespace.h"
#include "TestSupport.h"
#include "UArchive.h"
#include "UFolderRemoval.h"
#include "UInflate.h"
#include "UInstanceFolder.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace DesignWriter;
using FileEntries::readAll;

namespace {

// Every file below folder, as paths relative to it.
QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Every entry below folder (links not followed) with its own mode, what a link points to and what a file holds:
// two listings are equal only when nothing below changed.
QStringList snapshot(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        QString entry = QDir(folder).relativeFilePath(path)
                        + QString(" %1").arg(info.st_mode & 07777, 4, 8, QChar('0'));
        if (S_ISLNK(info.st_mode))
            entry += " -> " + QFileInfo(path).symLinkTarget();
        else if (S_ISREG(info.st_mode))
            entry += " " + readAll(path);
        entries << entry;
    }
    entries.sort();
    return entries;
}

using FileEntries::entryExists;
using FileEntries::modeOf;

// Makes depth folders "d", each in the one before, below top, and puts a file and a link to target in the last.
// The path of the last is longer than any path the system takes: each step is made from the folder before.
bool makeChain(const QString& top, int depth, const QString& target)
{
    int folder = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; folder >= 0 && i < depth; ++i) {
        const int next =
            ::mkdirat(folder, "d", 0755) == 0 ? ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(folder);
        folder = next;
    }
    if (folder < 0)
        return false;
    const int file = ::openat(folder, "bottom.txt", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const bool made = file >= 0 && ::write(file, "bottom", 6) == 6
                      && ::symlinkat(QFile::encodeName(target).constData(), folder, "link") == 0;
    if (file >= 0)
        ::close(file);
    ::close(folder);
    return made;
}

// While it lives, the process runs as an ordinary user when the test runs as root, who passes every permission
// check: a removal refused for want of permission can only be seen that way. Both the real user (which access()
// and so Qt's idea of "writable" go by) and the effective one (which the kernel's checks go by) change; the saved
// user stays root, so that root comes back when it goes.
class OrdinaryUser
{
public:
    static constexpr uid_t kId = FileEntries::kOrdinaryUser;
    OrdinaryUser() : m_root(::geteuid() == 0)
    {
        if (m_root)
            m_active = ::setresgid(kId, kId, 0) == 0 && ::setresuid(kId, kId, 0) == 0;
    }
    ~OrdinaryUser()
    {
        if (m_root && (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0))
            qFatal("cannot become root again");
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;
    // True when the process now runs as that user.
    bool active() const { return !m_root || (m_active && ::getuid() == kId && ::geteuid() == kId); }

private:
    const bool m_root;
    bool m_active = false;
};

// Changes seen in one folder through inotify, in the words of the test: "made", "changed", "removed", "moved".
class FolderWatch
{
public:
    explicit FolderWatch(const QString& folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO);
    }
    ~FolderWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    bool isValid() const { return m_fd >= 0; }
    // What happened so far to each folder whose name begins with prefix, in order, as (name, change).
    QList<QPair<QString, QString>> changes(const QString& prefix)
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (int reads = 0; reads < 1000; ++reads) {
            const ssize_t size = ::read(m_fd, buffer, sizeof buffer);
            if (size <= 0)
                break;
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const QString name = QFile::decodeName(event->len ? event->name : "");
                const QString change = (event->mask & IN_CREATE)   ? "made"
                                       : (event->mask & IN_DELETE) ? "removed"
                                       : (event->mask & IN_ATTRIB) ? "changed"
                                                                   : "moved";
                // Folders only: a check's lock beside its folder shares the folder's name.
                if (name.startsWith(prefix) && (event->mask & IN_ISDIR))
                    m_seen.append({name, change});
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        return m_seen;
    }

private:
    const int m_fd;
    QList<QPair<QString, QString>> m_seen;
};

} // namespace

class TestArchive : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_sandbox{VlrTest::testFolderTemplate()};
    DialogRecorder m_recorder;
    QList<UDialogs::Request>& m_dialogs = m_recorder.requests;
    UArchive* m_archive = UArchive::instance();

    // The extraction folder sits two levels inside the sandbox, so that a name escaping it by one or two
    // levels would still land somewhere this test looks.
    QString extractionFolder() const { return m_sandbox.path() + "/outer/inner/Archive"; }

    QString writeArchive(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_sandbox.path() + "/in/" + name;
        if (!writeFile(path, bytes))
            qFatal("cannot write the fixture %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_sandbox.isValid());
    }

    void init()
    {
        m_dialogs.clear();
        m_archive->clear();
        UInstanceFolder::setExtractionFolder(extractionFolder());
    }

    void recognisesArchives_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("archive");
        QTest::newRow("marker word") << be32(0x10000000) + be32(0) << true;
        QTest::newRow("xml") << QByteArray("<?xml version=\"1.0\"?><ControlPanel/>") << false;
        QTest::newRow("utf-8 mark then xml") << QByteArray("\xEF\xBB\xBF<?xml?>") << false;
        QTest::newRow("utf-16 mark, little end first") << QByteArray("\xFF\xFE<\0?\0", 6) << false;
        QTest::newRow("utf-16 mark, big end first") << QByteArray("\xFE\xFF\0<\0?", 6) << false;
        QTest::newRow("line break then xml") << QByteArray("\n<?xml version=\"1.0\"?>") << false;
        // Saved on a system that ends lines with CR LF, with a blank first line.
        QTest::newRow("CR LF then xml") << QByteArray("\r\n<?xml version=\"1.0\"?>") << false;
        QTest::newRow("CR LF then the root element") << QByteArray("\r\n<ControlPanel/>") << false;
        QTest::newRow("blanks then xml") << QByteArray("  <ControlPanel/>") << false;
        QTest::newRow("tab then xml") << QByteArray("\t<ControlPanel/>") << false;
        QTest::newRow("utf-8 mark and blank") << QByteArray("\xEF\xBB\xBF <x/>") << false;
        QTest::newRow("three bytes") << QByteArray("\x10\0\0", 3) << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void recognisesArchives()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, archive);
        QCOMPARE(m_archive->isArchive(writeArchive("probe.cpz", bytes)), archive);
    }

    void missingFileIsNotAnArchive()
    {
        QString path = m_sandbox.path() + "/in/none.cpz";
        QVERIFY(!m_archive->isArchive(path));
        QVERIFY(!m_archive->extract(path));
        QCOMPARE(m_archive->openDesign(path), UArchive::DesignFile::Plain);
        QVERIFY(m_dialogs.isEmpty());
    }

    void unpacksMembers()
    {
        const QByteArray vlp = projectFile("<ProjectInfo><Facility name=\"Lobby\"/></ProjectInfo>");
        const QByteArray cpf = "<?xml version=\"1.0\"?>\n<ControlPanel/>\n";
        QByteArray png(3000, '\0');
        for (int i = 0; i < png.size(); ++i)
            png[i] = char((i * 7919) >> 3);
        QString path = writeArchive("Lobby.cpz", archive({member("/Lobby.vlp", vlp), member("/Lobby.cpf", cpf),
                                                          member("/images/logo.png", png),
                                                          member("/images/icons/mute.png", "m"),
                                                          member("/images/tools/small/mute.png", "deep"),
                                                          member("/empty.txt", QByteArray())}));

        // A member two missing folder levels deep is skipped with the folder warning; the others unpack.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Could not access parent directory of: .*/images/tools/small\"$"));
        QCOMPARE(m_archive->openDesign(path), UArchive::DesignFile::Unpacked);
        QCOMPARE(path, extractionFolder() + "/Lobby.cpf");
        QCOMPARE(m_archive->findFile(".vlp"), extractionFolder() + "/Lobby.vlp");
        QCOMPARE(readAll(extractionFolder() + "/Lobby.vlp"), vlp);
        QCOMPARE(readAll(extractionFolder() + "/Lobby.cpf"), cpf);
        QCOMPARE(readAll(extractionFolder() + "/images/logo.png"), png);
        // One missing level is made below a folder that exists (images came with logo.png).
        QCOMPARE(readAll(extractionFolder() + "/images/icons/mute.png"), QByteArray("m"));
        QVERIFY(!QFileInfo::exists(extractionFolder() + "/images/tools"));
        QCOMPARE(m_archive->findFile("/tools/"), QString());
        QCOMPARE(readAll(extractionFolder() + "/empty.txt"), QByteArray());
        QCOMPARE(m_archive->getCount(), 5);
        QVERIFY(m_dialogs.isEmpty());
    }

    // The reader follows each entry's offset; members need not follow the table in order or without gaps.
    void followsOffsets()
    {
        const QByteArray first = packed("first member");
        const QByteArray second = packed("second member");
        const qint64 table = 8 + 2 * (12 + 2 * 6);
        const QByteArray gap = "--gap--";
        Member a{"/a.cpf", {}, -1, table + gap.size() + second.size(), first.size()};
        Member b{"/b.vlp", {}, -1, table + gap.size(), second.size()};
        QString path = writeArchive("offsets.cpz", archive({a, b}) + gap + second + first);

        QVERIFY(m_archive->extract(path));
        QCOMPARE(readAll(extractionFolder() + "/a.cpf"), QByteArray("first member"));
        QCOMPARE(readAll(extractionFolder() + "/b.vlp"), QByteArray("second member"));
    }

    // The design tool writes an empty member, at the next member's offset, for a file it could not read: an
    // empty range overlaps nothing.
    void emptyMemberOverlapsNothing()
    {
        const QByteArray cpf = packed("<ControlPanel/>");
        const qint64 table = 8 + (12 + 2 * 12) + (12 + 2 * 10);
        Member missing{"/missing.png", {}, -1, table, 0};
        Member panel{"/first.cpf", cpf, -1, table, cpf.size()};
        QString path = writeArchive("empty-member.cpz", archive({missing, panel}));
        QCOMPARE(m_archive->openDesign(path), UArchive::DesignFile::Unpacked);
        QCOMPARE(readAll(extractionFolder() + "/missing.png"), QByteArray());
        QCOMPARE(readAll(extractionFolder() + "/first.cpf"), QByteArray("<ControlPanel/>"));
        QVERIFY(m_dialogs.isEmpty());
    }

    void findsMembersByName()
    {
        // A folder whose own name holds ".vlp" must not make every member look like a project file.
        UInstanceFolder::setExtractionFolder(m_sandbox.path() + "/designs.vlp/Archive");
        QString path = writeArchive("find.cpz", archive({member("/one.cpf", "1"), member("/two.cpf", "2"),
                                                         member("/images/logo.png", "p"), member("/site.vlp", "v")}));
        QVERIFY(m_archive->extract(path));
        const QString folder = m_archive->getArchivePath();
        QCOMPARE(m_archive->findFile(".cpf"), folder + "/one.cpf");
        QCOMPARE(m_archive->findFile(".vlp"), folder + "/site.vlp");
        QCOMPARE(m_archive->findFile("designs"), QString());
        QCOMPARE(m_archive->findFile(".xml"), QString());
    }

    void fixesImagePaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("member");
        QTest::newRow("path from the design machine") << "C:/design/images/logo.png" << true << "/images/logo.png";
        QTest::newRow("other folder, same file name") << "/elsewhere/logo.png" << true << "/images/logo.png";
        QTest::newRow("bare file name") << "logo.png" << false << "";
        QTest::newRow("different case") << "C:/design/images/Logo.png" << false << "";
        QTest::newRow("unknown file") << "C:/design/images/other.png" << false << "";
    }

    void fixesImagePaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, found);
        QFETCH(QString, member);
        QVERIFY(m_archive->extract(
            writeArchive("images.cpz", archive({DesignWriter::member("/images/logo.png", "p"),
                                                DesignWriter::member("/a.cpf", "c")}))));
        const QString original = path;
        QCOMPARE(m_archive->fixPath(path), found);
        QCOMPARE(path, found ? QUrl::fromLocalFile(extractionFolder() + member).toString() : original);
    }

    void replacesThePreviousDesign()
    {
        QVERIFY(m_archive->extract(writeArchive("old.cpz", archive({member("/old.cpf", "o"), member("/old.vlp", "v")}))));
        QVERIFY(m_archive->extract(writeArchive("new.cpz", archive({member("/new.cpf", "n")}))));
        QCOMPARE(filesBelow(extractionFolder()), QStringList{"new.cpf"});
        QCOMPARE(m_archive->findFile(".vlp"), QString());
    }

    void emptyArchiveHoldsNoDesign()
    {
        QString path = writeArchive("empty.cpz", archive({}));
        QVERIFY(m_archive->extract(path));
        QCOMPARE(m_archive->findFile(".cpf"), QString());
        QCOMPARE(filesBelow(extractionFolder()), QStringList());

        QCOMPARE(m_archive->openDesign(path), UArchive::DesignFile::Refused);
        QCOMPARE(m_dialogs.size(), 1);
        QCOMPARE(m_dialogs.first().title, QString("Warning"));
    }

    void plainDesignFileIsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("line break first") << QByteArray("\n<?xml version=\"1.0\"?><ControlPanel/>");
        QTest::newRow("blank line of another system first") << QByteArray("\r\n<ControlPanel>\r\n</ControlPanel>\r\n");
        QTest::newRow("blanks first") << QByteArray("  <ControlPanel/>");
    }

    void plainDesignFileIsLeftAlone()
    {
        QFETCH(QByteArray, bytes);
        QString path = writeArchive("plain.cpf", bytes);
        const QString original = path;
        QCOMPARE(m_archive->openDesign(path), UArchive::DesignFile::Plain);
        QCOMPARE(path, original);
        QVERIFY(m_dialogs.isEmpty());
    }

    // Files that are no archive at all (and no XML either) are refused as such; an earlier archive's members
    // are forgotten, as for any refused design.
    void refusesWhatIsNoArchive_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text") << QByteArray("This is not a design, only a text file.\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one byte") << QByteArray("\x01", 1);
        QTest::newRow("three bytes") << QByteArray("\x01\x9a\x42", 3);
        QTest::newRow("random bytes") << QByteArray("\x8f\x01\xd2\x00\x43\xff\xff\xff\xff", 9);
        QTest::newRow("marker with its bytes turned") << QByteArray("\0\0\0\x10", 4) + be32(1) + QByteArray(40, '\0');
        QTest::newRow("other first word, table cut") << be32(0x11000000) + archive({member("/a.cpf", "a")}).mid(4, 10);
    }
    void refusesWhatIsNoArchive()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(m_archive->extract(writeArchive("before.cpz", archive({member("/before.vlp", "v"),
                                                                       member("/before.cpf", "c")}))));
        QString path = writeArchive("text.cpz", bytes);
        const QString original = path;
        QCOMPARE(m_archive->openDesign(path), UArchive::DesignFile::Refused);
        QCOMPARE(path, original);
        QCOMPARE(m_dialogs.size(), 1);
        QCOMPARE(m_dialogs.first().kind, UDialogs::Kind::Warning);
        QCOMPARE(m_dialogs.first().text, "The design file " + original + " cannot be opened.\n\n"
                                             "It is neither a design archive nor a control-panel file.");
        QCOMPARE(m_archive->getCount(), 0);
        QCOMPARE(m_archive->findFile(".vlp"), QString());
    }

    // The first word is not required: an archive whose writer put another word there opens all the same.
    void otherFirstWordStillOpens()
    {
        QString path = writeArchive("other.cpz", be32(0x11000000) + archive({member("/other.cpf", "<x/>")}).mid(4));
        QCOMPARE(m_archive->openDesign(path), UArchive::DesignFile::Unpacked);
        QVERIFY(path.endsWith("other.cpf"));
        QVERIFY(m_dialogs.isEmpty());
    }

    void refusesDamagedArchives_data()
    {
        QTest::addColumn<QByteArray>("bytes");

        const Member good = member("/first.cpf", "<ControlPanel/>");
        const auto evil = [](const QString& name) { return member(name, "written where it must not be"); };
        const auto withStored = [](const QString& name, const QByteArray& stored) {
            Member m;
            m.name = name;
            m.stored = stored;
            return m;
        };
        const auto withFields = [&](qint64 nameLength, qint64 offset, qint64 size) {
            Member m = good;
            m.nameLength = nameLength;
            m.offset = offset;
            m.size = size;
            return m;
        };
        const QByteArray text = QByteArray("a control-panel file that compresses well ").repeated(40);
        const QByteArray stream = packed(text);

        QTest::newRow("cut inside the table") << archive({good}).left(20);
        QTest::newRow("count without entries") << be32(0x10000000) + be32(1);
        QTest::newRow("only the marker") << be32(0x10000000);
        QTest::newRow("count of four billion") << be32(0x10000000) + be32(0xFFFFFFFF) + QByteArray(8, '\0');
        QTest::newRow("count above the limit") << archive({good}, 5000) + QByteArray(80000, '\0');
        QTest::newRow("name length of two billion") << archive({withFields(0x7FFFFFFF, -1, -1)});
        QTest::newRow("name length zero") << archive({withFields(0, -1, -1)});
        QTest::newRow("name length past the end") << archive({withFields(600, -1, -1)});
        QTest::newRow("offset past the end") << archive({withFields(-1, 1000000, -1)});
        QTest::newRow("size past the end") << archive({withFields(-1, -1, 1000000)});
        QTest::newRow("offset and size wrap around") << archive({withFields(-1, 0xFFFFFFF0, 0x20)});
        QTest::newRow("stored bytes shorter than a length") << archive({withFields(-1, -1, 2)});

        QTest::newRow("parent step") << archive({good, evil("/../evil.txt")});
        QTest::newRow("parent steps inside a folder") << archive({good, evil("/a/../../evil.txt")});
        QTest::newRow("no leading slash") << archive({good, evil("evil.txt")});
        QTest::newRow("backslash step") << archive({good, evil("/..\\evil.txt")});
        QTest::newRow("double slash") << archive({good, evil("//evil.txt")});
        QTest::newRow("dot segment") << archive({good, evil("/./evil.txt")});
        QTest::newRow("drive letter") << archive({good, evil("/C:evil.txt")});
        QTest::newRow("nul character") << archive({good, evil(QString("/evil") + QChar(0) + ".txt")});
        QTest::newRow("line break") << archive({good, evil("/evil\n.txt")});
        QTest::newRow("trailing slash") << archive({good, evil("/evil/")});

        QTest::newRow("stated size above the limit")
            << archive({good, withStored("/evil.png", be32(65 * 1024 * 1024) + stream.mid(4))});
        QList<Member> huge;
        for (int i = 0; i < 5; ++i)
            huge << withStored(QString("/evil%1.png").arg(i), be32(60 * 1024 * 1024) + stream.mid(4));
        QTest::newRow("stated total above the limit") << archive(huge);
        QTest::newRow("more data than stated")
            << archive({good, withStored("/evil.png", be32(10) + packed(QByteArray(4 * 1024 * 1024, '\0')).mid(4))});
        QTest::newRow("less data than stated") << archive({good, withStored("/evil.cpf", be32(5000) + stream.mid(4))});
        QByteArray flipped = stream;
        for (int i = 12; i < 20; ++i)
            flipped[i] = char(~flipped[i]);
        QTest::newRow("damaged stream") << archive({good, withStored("/evil.cpf", flipped)});
        QTest::newRow("cut stream") << archive({good, withStored("/evil.cpf", stream.left(stream.size() / 2))});
        QByteArray checksum = stream;
        checksum[checksum.size() - 1] = char(checksum.at(checksum.size() - 1) ^ 1);
        QTest::newRow("wrong checksum") << archive({good, withStored("/evil.cpf", checksum)});
        QTest::newRow("not compressed at all") << archive({good, withStored("/evil.cpf", "plain text, not packed")});
        QTest::newRow("member where a folder must be") << archive({good, evil("/first.cpf/evil.txt")});

        // Stored ranges are each member's own (taken half-open).
        const Member second = member("/evil.vlp", "written where it must not be");
        const qint64 table = 8 + (12 + 2 * 10) + (12 + 2 * 9);
        Member onTop = second;
        onTop.offset = table;
        onTop.size = good.stored.size();
        QTest::newRow("two members on one range") << archive({good, onTop});
        Member oneByte = second;
        oneByte.offset = table + good.stored.size() - 1;
        QTest::newRow("ranges sharing one byte") << archive({good, oneByte});
        QList<Member> many;
        for (int i = 0; i < 64; ++i) {
            Member m = member(QString("/evil%1.txt").arg(i, 2, 10, QChar('0')), "x");
            m.offset = 8 + 64 * (12 + 2 * 11);
            m.size = stream.size();
            many.append(m);
        }
        many.first().stored = stream;
        QTest::newRow("sixty-four members on one range") << archive(many);
    }

    void refusesDamagedArchives()
    {
        QFETCH(QByteArray, bytes);
        // An earlier design is open; the damaged one must not leave it (or itself) half in place.
        QVERIFY(m_archive->extract(writeArchive("before.cpz", archive({member("/before.vlp", "v"),
                                                                       member("/before.cpf", "c")}))));
        m_dialogs.clear();

        QString path = writeArchive("damaged.cpz", bytes);
        const QString original = path;
        QVERIFY(!m_archive->extract(path));
        QCOMPARE(m_dialogs.size(), 1);
        QCOMPARE(m_dialogs.first().kind, UDialogs::Kind::Warning);
        QCOMPARE(m_dialogs.first().title, QString("Warning"));
        QVERIFY2(m_dialogs.first().text.contains(original), qPrintable(m_dialogs.first().text));
        QVERIFY(!m_archive->getError().isEmpty());
        // An archive, if a damaged one: the reason is what is wrong with it.
        QVERIFY2(!m_archive->getError().contains("neither a design archive"), qPrintable(m_archive->getError()));
        QCOMPARE(m_archive->getCount(), 0);
        QCOMPARE(m_archive->findFile(".vlp"), QString());

        // Nothing of the damaged archive is on disk, inside the extraction folder or anywhere around it.
        for (const QString& file : filesBelow(m_sandbox.path())) {
            QVERIFY2(!file.contains("evil"), qPrintable(file));
            QVERIFY2(!file.endsWith("first.cpf"), qPrintable(file));
        }

        m_dialogs.clear();
        QCOMPARE(m_archive->openDesign(path), UArchive::DesignFile::Refused);
        QCOMPARE(path, original);
        QCOMPARE(m_dialogs.size(), 1);
    }

    // The table's limits at their values: 4,096 members and a member name of 1,024 characters open, one
    // more of either is refused with its reason. A name that long needs folders (a file name on disk has at
    // most 255 bytes), each made by a member of its own one level deeper. The same for the sizes unpacked: a
    // member of 64 MiB and members of 256 MiB in all open, one byte more of either is refused. Every refusal
    // comes from the table, before the extraction folder is touched: the design open before keeps its files.
    // The unpacking at the member's limit is real; the total's is judged by its table alone, as every size
    // is, so that hundreds of MiB are not unpacked again to prove what the member's row already does.
    void limitsAtTheirValues_data()
    {
        QTest::addColumn<int>("members");
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<QList<qint64>>("sizes"); // members of these sizes unpacked, beside /first.cpf
        QTest::addColumn<bool>("unpacked");       // opened for real, not only its table read
        QTest::addColumn<QString>("refusal");     // empty: it opens
        const QList<qint64> none;
        QTest::newRow("4096 members") << 4096 << 0 << none << true << "";
        QTest::newRow("4097 members") << 4097 << 0 << none << true
                                      << "It lists more members (4097) than a design can hold.";
        QTest::newRow("name of 1024 characters") << 0 << 1024 << none << true << "";
        QTest::newRow("name of 1025 characters") << 0 << 1025 << none << true
                                                 << "The table of contents gives a member name of 1025 characters.";

        const qint64 MiB = 1024 * 1024;
        const qint64 first = qstrlen("<ControlPanel/>"); // /first.cpf counts towards the total
        QTest::newRow("member of 64 MiB") << 0 << 0 << QList<qint64>{64 * MiB} << true << "";
        QTest::newRow("member of 64 MiB and one byte") << 0 << 0 << QList<qint64>{64 * MiB + 1} << true
                                                       << "The member /big1.png is larger than a design can be.";
        QTest::newRow("256 MiB in all") << 0 << 0 << QList<qint64>{64 * MiB, 64 * MiB, 64 * MiB, 64 * MiB - first}
                                        << false << "";
        QTest::newRow("256 MiB and one byte in all")
            << 0 << 0 << QList<qint64>{64 * MiB, 64 * MiB, 64 * MiB, 64 * MiB - first + 1} << false
            << "The member /big4.png is larger than a design can be.";
    }

    void limitsAtTheirValues()
    {
        QFETCH(int, members);
        QFETCH(int, nameLength);
        QFETCH(QList<qint64>, sizes);
        QFETCH(bool, unpacked);
        QFETCH(QString, refusal);
        QVERIFY(m_archive->extract(writeArchive("before.cpz", archive({member("/before.cpf", "c")}))));
        m_dialogs.clear();
        QList<Member> list{member("/first.cpf", "<ControlPanel/>")};
        QString longName;
        if (members > 0) {
            // Empty members, as the design tool writes for files it could not read, keep the archive small.
            for (int i = 1; i < members; ++i)
                list.append(Member{QString("/m%1.png").arg(i, 4, 10, QChar('0')), {}, -1, -1, 0});
        } else if (nameLength > 0) {
            const QString folders = "/" + QString(255, 'a') + "/" + QString(255, 'b') + "/" + QString(255, 'c');
            list.append(member(folders.left(256) + "/made", "1"));
            list.append(member(folders.left(512) + "/made", "2"));
            list.append(member(folders + "/made", "3"));
            longName = folders + "/" + QString(nameLength - folders.size() - 1, 'd');
            QCOMPARE(longName.size(), nameLength);
            list.append(member(longName, "the member with the longest name"));
        }
        // Zeros pack about a thousand to one: the archive stays small, the unpacking is real. Packing 64 MiB
        // takes a while: each size is packed once for all rows.
        static QHash<qint64, QByteArray> packedZeros;
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            const qint64 size = sizes.at(i);
            if (!packedZeros.contains(size))
                packedZeros.insert(size, packed(QByteArray(size, '\0')));
            list.append(Member{QString("/big%1.png").arg(i + 1), packedZeros.value(size)});
        }
        QString path = writeArchive("limits.cpz", archive(list));
        const QString original = path;
        if (!unpacked) {
            UArchiveHeader table;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(table.readHeader(&file), refusal.isEmpty());
            QCOMPARE(table.getError(), refusal);
            if (refusal.isEmpty())
                QCOMPARE(table.getCount(), list.size());
            QCOMPARE(readAll(extractionFolder() + "/before.cpf"), QByteArray("c"));
        } else if (refusal.isEmpty()) {
            QCOMPARE(m_archive->openDesign(path), UArchive::DesignFile::Unpacked);
            QVERIFY2(m_dialogs.isEmpty(), qPrintable(m_dialogs.isEmpty() ? QString() : m_dialogs.first().text));
            QCOMPARE(m_archive->getCount(), list.size());
            QVERIFY(path.endsWith("/first.cpf"));
            if (!longName.isEmpty())
                QCOMPARE(readAll(extractionFolder() + longName), QByteArray("the member with the longest name"));
            for (qsizetype i = 0; i < sizes.size(); ++i)
                QCOMPARE(QFileInfo(extractionFolder() + QString("/big%1.png").arg(i + 1)).size(), sizes.at(i));
        } else {
            QCOMPARE(m_archive->openDesign(path), UArchive::DesignFile::Refused);
            QCOMPARE(path, original);
            QCOMPARE(m_archive->getError(), refusal);
            QCOMPARE(m_dialogs.size(), 1);
            QVERIFY2(m_dialogs.first().text.endsWith(refusal), qPrintable(m_dialogs.first().text));
            QCOMPARE(m_archive->getCount(), 0);
            QCOMPARE(m_archive->findFile(".cpf"), QString());
            QCOMPARE(readAll(extractionFolder() + "/before.cpf"), QByteArray("c"));
        }
        // The hundreds of MiB unpacked go at once, not at the end of the run.
        m_archive->clear();
        QVERIFY(QDir(extractionFolder()).removeRecursively());
    }

    // A folder that goes while a design is unpacked into it is not made again by a later member: the unpacking
    // fails and says why, and nothing of it is found, whether the next member lies in the folder or below it.
    void unpackingWhoseFolderWentFails_data()
    {
        QTest::addColumn<QString>("next"); // the member written after the folder went
        QTest::newRow("in the folder") << "/picture.png";
        QTest::newRow("below it") << "/images/picture.png";
    }
    void unpackingWhoseFolderWentFails()
    {
        QFETCH(QString, next);
        // The archive file removes the folder as the reader turns to the next member's bytes, once the first
        // member is written: as another program removes a folder while a design is unpacked into it.
        class FolderRemovingFile : public QFile
        {
        public:
            FolderRemovingFile(const QString& path, const QString& folder) : QFile(path), m_folder(folder) {}
            bool seek(qint64 pos) override
            {
                if (!removed && QFileInfo::exists(m_folder + "/Went.cpf"))
                    removed = QDir(m_folder).removeRecursively();
                return QFile::seek(pos);
            }
            bool removed = false;

        private:
            QString m_folder;
        };
        const QString folder = extractionFolder() + "-check-Went01";
        FolderRemovingFile file(writeArchive("went.cpz", archive({member("/Went.cpf", "<ControlPanel/>"),
                                                                  member(next, QByteArray(3000, 'p'))})),
                                folder);
        QVERIFY(file.open(QIODevice::ReadOnly));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The folder went while a design was unpacked"));
        UArchiveHeader header;
        const bool unpacked = header.extract(&file, folder);
        QVERIFY(file.removed);
        const QStringList kept = filesBelow(folder);
        QVERIFY2(!unpacked, qPrintable("taken as unpacked, holding " + (kept.isEmpty() ? "nothing" : kept.join(", "))));
        QCOMPARE(header.getError(), "The folder " + folder + " went while the design was unpacked into it.");
        QCOMPARE(header.getCount(), 0);
        QCOMPARE(header.findFile(".cpf"), QString());
        QCOMPARE(filesBelow(folder), QStringList());
        UFolderRemoval::removeEntry(folder);
    }

    // A check's folder is a leftover only once the process that made it has ended: its lock beside it is gone
    // (a run before locks), or names a process that is not running. A folder whose lock a running process
    // holds stays whole, lock and all.
    void checkLeftoversAreChecksOfEndedProcesses_data()
    {
        QTest::addColumn<QString>("lock"); // "none", "ended" or "running"
        QTest::addColumn<bool>("folder");  // a folder beside the lock
        QTest::addColumn<bool>("removed");
        QTest::newRow("folder without a lock") << "none" << true << true;
        QTest::newRow("folder of a process that ended") << "ended" << true << true;
        QTest::newRow("lock of a process that ended, without a folder") << "ended" << false << true;
        QTest::newRow("folder of a running process") << "running" << true << false;
    }
    void checkLeftoversAreChecksOfEndedProcesses()
    {
        QFETCH(QString, lock);
        QFETCH(bool, folder);
        QFETCH(bool, removed);
        const QString check = extractionFolder() + "-check-Other1";
        const QString lockFile = check + ".lock";
        if (folder)
            QVERIFY(writeFile(check + "/Other.cpf", "<ControlPanel/>"));
        QLockFile holder(lockFile);
        if (lock == "ended") {
            // The number of a process that has ended, written as a lock's owner writes it.
            QProcess ended;
            ended.start("true", QStringList());
            QVERIFY(ended.waitForStarted());
            const qint64 pid = ended.processId();
            QVERIFY(ended.waitForFinished());
            const QByteArray host = QSysInfo::machineHostName().toUtf8();
            QVERIFY(writeFile(lockFile, QByteArray::number(pid) + "\ntrue\n" + host + "\n"));
        } else if (lock == "running") {
            holder.setStaleLockTime(0);
            QVERIFY(holder.tryLock(0));
        }

        UInstanceFolder::removeLeftovers();
        QCOMPARE(QFileInfo::exists(check), !removed);
        QCOMPARE(QFileInfo::exists(lockFile), !removed && lock != "none");
        if (!removed)
            QCOMPARE(readAll(check + "/Other.cpf"), QByteArray("<ControlPanel/>"));
        holder.unlock();
        UInstanceFolder::removeLeftovers();
        QVERIFY(!QFileInfo::exists(check));
        QVERIFY(!QFileInfo::exists(lockFile));
    }

    // A check's unpacking serves only the open of the bytes checked: an open of anything else removes it at
    // once (its lock with it), and the members found are those of the design opened.
    void openOfOtherBytesEndsTheCheck_data()
    {
        QTest::addColumn<QString>("opened"); // what is opened after the check
        QTest::addColumn<bool>("adopted");   // the check's unpacking became the open design's
        QTest::newRow("the file checked, as it was") << "checked" << true;
        QTest::newRow("the file checked, changed since") << "changed" << false;
        QTest::newRow("another archive") << "other" << false;
        QTest::newRow("a control-panel file") << "plain" << false;
    }
    void openOfOtherBytesEndsTheCheck()
    {
        QFETCH(QString, opened);
        QFETCH(bool, adopted);
        const QString checkedPath = writeArchive("checked.cpz", archive({member("/Checked.cpf", "<ControlPanel/>")}));
        QString panel = checkedPath;
        QString reason;
        QCOMPARE(m_archive->checkDesign(panel, reason), UArchive::DesignFile::Unpacked);
        const QString folder = QFileInfo(panel).path();
        QVERIFY2(QFileInfo(folder).fileName().startsWith("Archive-check-"), qPrintable(folder));
        QVERIFY(QFileInfo::exists(folder + ".lock"));

        QString path = checkedPath;
        const QByteArray other = archive({member("/Other.cpf", "<ControlPanel/>")});
        if (opened == "changed")
            QVERIFY(writeFile(checkedPath, other));
        else if (opened == "other")
            path = writeArchive("other.cpz", other);
        else if (opened == "plain")
            path = writeArchive("plain.cpf", "<?xml version=\"1.0\"?>\n<ControlPanel/>\n");
        const UArchive::DesignFile found = m_archive->openDesign(path);

        QVERIFY2(!QFileInfo::exists(folder), "the check's folder was left");
        QVERIFY2(!QFileInfo::exists(folder + ".lock"), "the check's lock was left");
        QCOMPARE(m_archive->findCheckedFile(".cpf"), QString());
        if (opened == "plain") {
            QCOMPARE(found, UArchive::DesignFile::Plain);
        } else {
            QCOMPARE(found, UArchive::DesignFile::Unpacked);
            QCOMPARE(path, extractionFolder() + (adopted ? "/Checked.cpf" : "/Other.cpf"));
            QCOMPARE(filesBelow(extractionFolder()), QStringList{adopted ? "Checked.cpf" : "Other.cpf"});
        }
        QVERIFY(m_dialogs.isEmpty());
    }

    // Unpacking must never delete what the user keeps in the documents folder, also in a folder of the
    // same name as the one the application unpacks into.
    void usersDocumentsSurvive()
    {
        UInstanceFolder::setExtractionFolder(QString());
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(documents.startsWith(VlrTest::homeFolder()));
        QVERIFY(writeFile(documents + "/Archive/keep.txt", "the user's own notes"));
        QVERIFY(writeFile(documents + "/beside.txt", "next to it"));

        QString first = writeArchive("first.cpz", archive({member("/keep.txt", "from the design"), member("/A.cpf", "a")}));
        QCOMPARE(m_archive->openDesign(first), UArchive::DesignFile::Unpacked);
        QString second = writeArchive("second.cpz", archive({member("/B.cpf", "b")}));
        QCOMPARE(m_archive->openDesign(second), UArchive::DesignFile::Unpacked);
        QCOMPARE(readAll(second), QByteArray("b"));

        QCOMPARE(readAll(documents + "/Archive/keep.txt"), QByteArray("the user's own notes"));
        QCOMPARE(readAll(documents + "/beside.txt"), QByteArray("next to it"));
        QCOMPARE(filesBelow(m_archive->getArchivePath()), QStringList{"B.cpf"});
    }

    // An extraction folder that is a link is replaced, never emptied through: the folder it points to is not
    // the application's.
    void linkedFolderIsNotEmptied()
    {
        const QString elsewhere = m_sandbox.path() + "/elsewhere";
        QVERIFY(writeFile(elsewhere + "/precious.txt", "keep"));
        QDir().mkpath(m_sandbox.path() + "/linked");
        const QString folder = m_sandbox.path() + "/linked/Archive";
        QVERIFY(QFile::link(elsewhere, folder));
        UInstanceFolder::setExtractionFolder(folder);

        QVERIFY(m_archive->extract(writeArchive("link.cpz", archive({member("/a.cpf", "a")}))));
        QCOMPARE(readAll(elsewhere + "/precious.txt"), QByteArray("keep"));
        QVERIFY(!QFileInfo(folder).isSymLink());
        QCOMPARE(filesBelow(folder), QStringList{"a.cpf"});
        QCOMPARE(filesBelow(elsewhere), QStringList{"precious.txt"});
    }

    // Removing the application's own folders never follows a link inside them, whatever the link points to,
    // and never changes a permission to get something out of the way: run as an ordinary user, a folder the
    // user cannot write keeps its link and its own mode, the file or folder linked keeps its mode (making an
    // entry writable to retry would follow the link), and the log has one line for the link left. Each road
    // that removes such a folder: the removal itself, a check's leftover at start or at the next check, the
    // unpacking into the extraction folder, and the move of a checked design into it.
    void removalNeverFollowsALink_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("link");     // in the folder removed
        QTest::addColumn<QString>("target");   // what it points to
        QTest::addColumn<bool>("writable");    // whether the folder holding the link can be written
        QTest::addColumn<int>("attempts");     // removals of the folder on that road
        QTest::newRow("link to a folder") << "removal" << "link" << "folder" << true << 1;
        QTest::newRow("link to a file, in a subfolder") << "removal" << "sub/link" << "file" << true << 1;
        QTest::newRow("dangling link, two levels down") << "removal" << "sub/deeper/link" << "nothing" << true << 1;
        QTest::newRow("link to the folder itself") << "removal" << "sub/link" << "itself" << true << 1;
        QTest::newRow("read-only folder, link to a read-only file")
            << "removal" << "link" << "read-only file" << false << 1;
        QTest::newRow("read-only subfolder, link to a read-only folder")
            << "removal" << "sub/link" << "read-only folder" << false << 1;
        QTest::newRow("check's leftover, link to a folder") << "leftover" << "sub/link" << "folder" << true << 1;
        QTest::newRow("check's leftover, read-only, link to a read-only file")
            << "leftover" << "link" << "read-only file" << false << 1;
        QTest::newRow("unpacking, link to a folder") << "unpacking" << "sub/link" << "folder" << true << 1;
        QTest::newRow("unpacking, read-only, link to a read-only file")
            << "unpacking" << "link" << "read-only file" << false << 1;
        QTest::newRow("move into place, link to a folder") << "move" << "link" << "folder" << true << 1;
        // The move fails, and the open falls back to unpacking into the same folder: two removals.
        QTest::newRow("move into place, read-only, link to a read-only file")
            << "move" << "link" << "read-only file" << false << 2;
    }

    void removalNeverFollowsALink()
    {
        QFETCH(QString, road);
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(bool, writable);
        QFETCH(int, attempts);
        m_archive->dropChecked();

        // A base the ordinary user can reach, with the user's own things beside the application's data folder.
        QTemporaryDir base(VlrTest::testFolderTemplate());
        QVERIFY(base.isValid());
        QVERIFY(::chmod(QFile::encodeName(base.path()).constData(), 0755) == 0);
        const QString user = base.path() + "/user";
        QVERIFY(writeFile(user + "/folder/keep.txt", "the user's notes"));
        QVERIFY(writeFile(user + "/folder/inner/keep.txt", "more notes"));
        QVERIFY(writeFile(user + "/read-only.txt", "read only"));
        QVERIFY(writeFile(user + "/read-only folder/keep.txt", "in a read-only folder"));
        const QString extraction = base.path() + "/data/Archive";
        UInstanceFolder::setExtractionFolder(extraction);
        QString design = base.path() + "/in/design.cpz";
        QVERIFY(writeFile(design, archive({member("/a.cpf", "a")})));

        const QString folder = road == "removal" || road == "leftover" ? extraction + "-check-planted" : extraction;
        const QString linkPath = folder + "/" + link;
        const QString holder = QFileInfo(linkPath).path();
        QVERIFY(QDir().mkpath(holder));
        for (QString level = holder; level.startsWith(folder); level = QFileInfo(level).path()) {
            if (level != holder || writable)
                QVERIFY(writeFile(level + "/old.txt", "left from before"));
        }
        const QHash<QString, QString> targets{{"folder", user + "/folder"},
                                              {"file", user + "/folder/keep.txt"},
                                              {"nothing", user + "/none"},
                                              {"itself", folder},
                                              {"read-only file", user + "/read-only.txt"},
                                              {"read-only folder", user + "/read-only folder"}};
        QVERIFY(QFile::link(targets.value(target), linkPath));
        QVERIFY(FileEntries::giveAway(base.path()));
        QVERIFY(::chmod(QFile::encodeName(user + "/read-only.txt").constData(), 0444) == 0);
        QVERIFY(::chmod(QFile::encodeName(user + "/read-only folder").constData(), 0555) == 0);
        if (!writable)
            QVERIFY(::chmod(QFile::encodeName(holder).constData(), 0555) == 0);
        // A normal user could not empty the temporary folder later otherwise.
        const auto writableAgain = qScopeGuard([&] {
            ::chmod(QFile::encodeName(holder).constData(), 0755);
            ::chmod(QFile::encodeName(user + "/read-only folder").constData(), 0755);
        });
        const QStringList before = snapshot(user);

        const QString line = "^Could not remove " + QRegularExpression::escape(linkPath) + ": ";
        if (!writable) {
            for (int i = 0; i < attempts; ++i)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(line));
        }
        QTest::failOnWarning(QRegularExpression(line));
        {
            OrdinaryUser ordinary;
            QVERIFY(ordinary.active());
            if (road == "removal") {
                UFolderRemoval::removeEntry(folder);
            } else if (road == "leftover") {
                UInstanceFolder::removeLeftovers();
            } else if (road == "unpacking") {
                QCOMPARE(m_archive->extract(design), writable);
            } else {
                QString checked = design;
                QString reason;
                QCOMPARE(m_archive->checkDesign(checked, reason), UArchive::DesignFile::Unpacked);
                QCOMPARE(m_archive->openDesign(design),
                         writable ? UArchive::DesignFile::Unpacked : UArchive::DesignFile::Refused);
            }
        }

        QCOMPARE(modeOf(user + "/read-only.txt"), QString("0444"));
        QCOMPARE(modeOf(user + "/read-only folder"), QString("0555"));
        QCOMPARE(snapshot(user), before);
        if (writable) {
            QVERIFY(!entryExists(linkPath));
            if (folder == extraction)
                QCOMPARE(filesBelow(extraction), QStringList{"a.cpf"});
            else
                QVERIFY(!entryExists(folder));
        } else {
            // Left where it was, as it was.
            QVERIFY(QFileInfo(linkPath).isSymLink());
            QCOMPARE(QFileInfo(linkPath).symLinkTarget(), targets.value(target));
            QCOMPARE(modeOf(holder), QString("0555"));
            QCOMPARE(m_archive->findFile(".cpf"), QString());
            // Nothing is unpacked beside what could not be removed.
            if (folder == extraction)
                QCOMPARE(m_archive->getError(), "The folder " + extraction + " holds files that cannot be removed.");
        }
        m_dialogs.clear();
    }

    // A folder whose entries cannot be removed costs one line in the log, naming it, how many of its entries
    // stay and the first with the reason, however many they are; a single entry left is named itself. A
    // folder kept only for what stays deeper has no line of its own. Everything that can go still goes, and no
    // permission changes. Run as an ordinary user: root may remove anything.
    void oneLinePerFolderLeft_data()
    {
        QTest::addColumn<int>("files");            // in the folder removed and in its subfolder each
        QTest::addColumn<bool>("subfolder");       // whether it has one, "sub"
        QTest::addColumn<QStringList>("readOnly"); // "." for the folder removed, "sub" for its subfolder
        QTest::addColumn<QStringList>("lines");    // expected, "%1" for the folder removed
        QTest::addColumn<int>("left");             // files that stay
        const QString many = "^Could not remove %2 entries in %1, the first [^/]+: Permission denied$";
        const QString inSub = "^Could not remove 300 entries in %1/sub, the first [^/]+: Permission denied$";
        QTest::newRow("read-only folder") << 300 << false << QStringList{"."} << QStringList{many.arg("%1", "300")}
                                          << 300;
        QTest::newRow("read-only subfolder of a writable folder")
            << 300 << true << QStringList{"sub"} << QStringList{inSub} << 300;
        // The subfolder is emptied, but it is an entry of the folder removed, which stays.
        QTest::newRow("writable subfolder of a read-only folder")
            << 300 << true << QStringList{"."} << QStringList{many.arg("%1", "301")} << 300;
        QTest::newRow("read-only folder and its read-only subfolder")
            << 300 << true << QStringList{".", "sub"} << QStringList{many.arg("%1", "300"), inSub} << 600;
        QTest::newRow("one file in a read-only folder")
            << 1 << false << QStringList{"."} << QStringList{"^Could not remove %1/file-0.txt: Permission denied$"}
            << 1;
        // The fewest entries for the line of many, and one more.
        QTest::newRow("two files in a read-only folder")
            << 2 << false << QStringList{"."} << QStringList{many.arg("%1", "2")} << 2;
        QTest::newRow("three files in a read-only folder")
            << 3 << false << QStringList{"."} << QStringList{many.arg("%1", "3")} << 3;
    }

    void oneLinePerFolderLeft()
    {
        QFETCH(int, files);
        QFETCH(bool, subfolder);
        QFETCH(QStringList, readOnly);
        QFETCH(QStringList, lines);
        QFETCH(int, left);
        QTemporaryDir base(VlrTest::testFolderTemplate());
        QVERIFY(base.isValid());
        QVERIFY(::chmod(QFile::encodeName(base.path()).constData(), 0755) == 0);
        const QString removed = base.path() + "/data/Archive-check-left";
        for (const QString folder : subfolder ? QStringList{removed, removed + "/sub"} : QStringList{removed}) {
            for (int i = 0; i < files; ++i)
                QVERIFY(writeFile(folder + QString("/file-%1.txt").arg(i), "left from before"));
        }
        QVERIFY(FileEntries::giveAway(base.path()));
        for (const QString& folder : readOnly)
            QVERIFY(::chmod(QFile::encodeName(removed + "/" + folder).constData(), 0555) == 0);
        // A normal user could not empty the temporary folder later otherwise.
        const auto writableAgain = qScopeGuard([&] {
            for (const QString& folder : readOnly)
                ::chmod(QFile::encodeName(removed + "/" + folder).constData(), 0755);
        });

        bool result = true;
        QStringList logged;
        {
            OrdinaryUser ordinary;
            QVERIFY(ordinary.active());
            const LogCapture log;
            result = UFolderRemoval::removeEntry(removed);
            logged = log.lines();
        }

        QCOMPARE(logged.size(), lines.size());
        for (const QString& line : lines) {
            const QRegularExpression expected(line.arg(QRegularExpression::escape(removed)));
            QVERIFY2(logged.indexOf(expected) >= 0,
                     qPrintable("no line matches " + expected.pattern() + " in\n" + logged.join('\n')));
        }
        QVERIFY(!result);
        QCOMPARE(filesBelow(removed).size(), left);
        for (const QString& folder : readOnly)
            QCOMPARE(modeOf(removed + "/" + folder), QString("0555"));
    }

    // An entry handed to the removal that can be neither opened nor removed stays as it was, and the log names
    // it with the reason in one line: a folder the user may not read, with something in it, and a file in a
    // folder the user may not write. Run as an ordinary user: root may remove anything.
    void entryThatStaysIsNamed_data()
    {
        QTest::addColumn<QString>("entry");  // handed to the removal, below the data folder
        QTest::addColumn<QString>("inside"); // a file that stays: in the folder handed, or the file handed
        QTest::addColumn<QString>("locked"); // the folder whose mode is taken away, and the mode
        QTest::addColumn<int>("mode");
        QTest::newRow("unreadable folder") << "Archive-check-unreadable" << "Archive-check-unreadable/old.txt"
                                           << "Archive-check-unreadable" << 0000;
        QTest::newRow("file in a read-only folder") << "Archive-check-read-only/old.txt"
                                                    << "Archive-check-read-only/old.txt"
                                                    << "Archive-check-read-only" << 0555;
    }

    void entryThatStaysIsNamed()
    {
        QFETCH(QString, entry);
        QFETCH(QString, inside);
        QFETCH(QString, locked);
        QFETCH(int, mode);
        QTemporaryDir base(VlrTest::testFolderTemplate());
        QVERIFY(base.isValid());
        QVERIFY(::chmod(QFile::encodeName(base.path()).constData(), 0755) == 0);
        const QString data = base.path() + "/data/";
        QVERIFY(writeFile(data + inside, "left from before"));
        QVERIFY(FileEntries::giveAway(base.path()));
        QVERIFY(::chmod(QFile::encodeName(data + locked).constData(), mode_t(mode)) == 0);
        // A normal user could not empty the temporary folder later otherwise.
        const auto writableAgain = qScopeGuard([&] { ::chmod(QFile::encodeName(data + locked).constData(), 0755); });

        bool result = true;
        QStringList logged;
        {
            OrdinaryUser ordinary;
            QVERIFY(ordinary.active());
            const LogCapture log;
            result = UFolderRemoval::removeEntry(data + entry);
            logged = log.lines();
        }

        QCOMPARE(logged, QStringList{"Could not remove " + data + entry + ": Permission denied"});
        QVERIFY(!result);
        QCOMPARE(modeOf(data + locked), QString::number(mode, 8).rightJustified(4, '0'));
        ::chmod(QFile::encodeName(data + locked).constData(), 0755);
        QCOMPARE(readAll(data + inside), QByteArray("left from before"));
    }

    // A folder swapped for a link to another folder while it is being removed is not followed: the link goes,
    // the folder it points to keeps everything in it. Nor does the way back up lead out of a folder moved
    // elsewhere meanwhile: the removal stops there, with a line in the log, and the rest goes at the next
    // removal. The seam acts just before the removal opens an entry.
    void folderChangedDuringRemovalIsNotFollowed_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("change"); // "link" in place of the folder, or the folder "moved out"
        QTest::addColumn<QString>("folder"); // "" for the folder removed itself
        QTest::newRow("subfolder swapped") << "removal" << "link" << "sub";
        QTest::newRow("folder two levels down swapped") << "removal" << "link" << "sub/deeper";
        QTest::newRow("the folder removed swapped") << "removal" << "link" << "";
        QTest::newRow("subfolder of the folder unpacked into swapped") << "unpacking" << "link" << "sub";
        QTest::newRow("the folder unpacked into swapped") << "unpacking" << "link" << "";
        // Moved into the other folder while the removal is inside it, with entries of the folder removed still
        // to come: each has its namesake there.
        QTest::newRow("subfolder moved out") << "removal" << "moved out" << "sub";
        QTest::newRow("other subfolder moved out") << "removal" << "moved out" << "other";
    }

    void folderChangedDuringRemovalIsNotFollowed()
    {
        QFETCH(QString, road);
        QFETCH(QString, change);
        QFETCH(QString, folder);
        QTemporaryDir base(VlrTest::testFolderTemplate());
        QVERIFY(base.isValid());
        const QString outside = base.path() + "/outside";
        for (const QString name : {"/old.txt", "/sub/old.txt", "/other/old.txt", "/inner/keep.txt"})
            QVERIFY(writeFile(outside + name, "the user's notes"));
        const QStringList before = snapshot(outside);
        // Each row in a data folder of its own.
        const QString data = m_sandbox.path() + "/changed-" + QTest::currentDataTag();
        UInstanceFolder::setExtractionFolder(data + "/Archive");
        const QString removed = road == "removal" ? data + "/Archive-check-changed" : data + "/Archive";
        for (const QString name : {"/old.txt", "/sub/old.txt", "/sub/deeper/old.txt", "/other/deeper/old.txt"})
            QVERIFY(writeFile(removed + name, "left from before"));

        const QString victim = folder.isEmpty() ? removed : removed + "/" + folder;
        bool done = false;
        UFolderRemoval::setEntryHook([&](const QString& path) {
            if (done)
                return;
            if (change == "link" && path == victim)
                done = QDir().rename(victim, base.path() + "/parked") && QFile::link(outside, victim);
            // Once the removal is inside the folder, and before it comes back up.
            else if (change == "moved out" && path == victim + "/deeper")
                done = QDir().rename(victim, outside + "/moved");
        });
        const auto unhook = qScopeGuard([] { UFolderRemoval::setEntryHook(nullptr); });
        if (change == "moved out") {
            QTest::ignoreMessage(QtWarningMsg, "Could not remove " + victim.toUtf8()
                                                   + ": it was moved while it was being removed");
        }
        const bool result = road == "removal"
                                ? UFolderRemoval::removeEntry(removed)
                                : m_archive->extract(writeArchive("changed.cpz", archive({member("/a.cpf", "a")})));

        QVERIFY2(done, qPrintable(victim + " was not changed: the removal never came to it"));
        QStringList after = snapshot(outside);
        after.removeIf([](const QString& entry) { return entry.startsWith("moved"); });
        QCOMPARE(after, before);
        QCOMPARE(result, change == "link");
        if (change == "moved out")
            QVERIFY(entryExists(removed));
        else if (road == "removal")
            QVERIFY(!entryExists(removed));
        else
            QCOMPARE(filesBelow(removed), QStringList{"a.cpf"});
    }

    // Nothing mounted inside a folder being removed is entered, whichever file system it comes from: what is
    // behind the mount stays, the folder it is mounted on stays with the folders holding it, everything else
    // goes, and the log has one line, naming it. The mount is made in a child process with a mount namespace
    // of its own, which ends with it.
    void mountInsideIsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        // Another folder of the same file system, bound there: only the mount tells it apart.
        QTest::newRow("folder of the same file system bound") << "bind";
        QTest::newRow("tmpfs") << "tmpfs";
    }

    void mountInsideIsLeftAlone()
    {
        QFETCH(QString, kind);
        QTemporaryDir base(VlrTest::testFolderTemplate());
        QVERIFY(base.isValid());
        const QString user = base.path() + "/user";
        const QString removed = base.path() + "/data/Archive-check-mounted";
        const QString mountPoint = removed + "/sub/mounted";
        QVERIFY(writeFile(user + "/keep.txt", "the user's notes"));
        for (const QString name : {"/old.txt", "/sub/old.txt", "/sub/deeper/old.txt"})
            QVERIFY(writeFile(removed + name, "left from before"));
        QVERIFY(QDir().mkpath(mountPoint));

        // No check may fail in the child, which would go on with the tests there: it reports in lines.
        const ChildReport report = inOwnMountNamespace([&]() -> QStringList {
            const QByteArray target = QFile::encodeName(mountPoint);
            if (kind == "bind" ? ::mount(QFile::encodeName(user).constData(), target.constData(), nullptr,
                                         MS_BIND, nullptr) != 0
                               : ::mount("tmpfs", target.constData(), "tmpfs", 0, "size=64k") != 0) {
                return {QString("skip: mounting %1 failed: %2").arg(kind, std::strerror(errno))};
            }
            // Without mount ids only the device number tells a mount, and a folder bound there has the same.
            struct statx extended {};
            if (kind == "bind"
                && (::statx(AT_FDCWD, target.constData(), 0, STATX_MNT_ID, &extended) != 0
                    || !(extended.stx_mask & STATX_MNT_ID))) {
                return {"skip: the kernel tells no mount ids"};
            }
            if (kind == "tmpfs" && !writeFile(mountPoint + "/keep.txt", "the user's notes"))
                return {QString("skip: writing into the tmpfs failed: ") + std::strerror(errno)};
            struct stat mounted {};
            struct stat holder {};
            ::stat(target.constData(), &mounted);
            ::stat(QFile::encodeName(removed).constData(), &holder);
            QStringList lines{QString("same device: %1").arg(mounted.st_dev == holder.st_dev ? "yes" : "no")};
            bool result = true;
            QStringList logged;
            {
                const LogCapture log;
                result = UFolderRemoval::removeEntry(removed);
                logged = log.lines();
            }
            lines << QString("result: %1").arg(result ? "true" : "false");
            for (const QString& line : logged)
                lines << "log: " + line;
            for (const QString& entry : snapshot(removed))
                lines << "left: " + entry.section(' ', 0, 0);
            lines << "behind the mount: " + readAll(mountPoint + "/keep.txt");
            return lines;
        });

        QVERIFY2(report.failure.isEmpty(), qPrintable(report.failure));
        if (!report.valuesOf("skip: ").isEmpty())
            QSKIP(qPrintable(report.valuesOf("skip: ").first()));
        QCOMPARE(report.valuesOf("same device: "), QStringList{kind == "bind" ? "yes" : "no"});
        QCOMPARE(report.valuesOf("behind the mount: "), QStringList{"the user's notes"});
        QCOMPARE(report.valuesOf("left: "), (QStringList{"sub", "sub/mounted", "sub/mounted/keep.txt"}));
        QCOMPARE(report.valuesOf("log: "),
                 QStringList{"Could not remove " + mountPoint + ": something is mounted there"});
        QCOMPARE(report.valuesOf("result: "), QStringList{"false"});
        // With the namespace gone, the folder mounted on is there again, empty, and the bound folder is as it was.
        QCOMPARE(filesBelow(removed), QStringList());
        QVERIFY(QFileInfo(mountPoint).isDir());
        QCOMPARE(readAll(user + "/keep.txt"), QByteArray("the user's notes"));
    }

    // A chain of folders deeper than any path the system takes goes whole, on each road that removes one, so
    // it is not walked again at every start.
    void deepChainIsRemovedWhole_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("removal") << "removal";
        QTest::newRow("check's leftover") << "leftover";
        QTest::newRow("unpacking") << "unpacking";
    }

    void deepChainIsRemovedWhole()
    {
        QFETCH(QString, road);
        m_archive->dropChecked();
        const QString outside = m_sandbox.path() + "/outside-of-the-chain";
        QVERIFY(writeFile(outside + "/keep.txt", "the user's notes"));
        const QString folder = road == "unpacking" ? extractionFolder() : extractionFolder() + "-check-deep-" + road;
        QVERIFY(QDir().mkpath(folder));
        constexpr int kDepth = 2100;
        QVERIFY(2 * kDepth > PATH_MAX);
        QVERIFY(makeChain(folder, kDepth, outside));

        if (road == "removal")
            UFolderRemoval::removeEntry(folder);
        else if (road == "leftover")
            UInstanceFolder::removeLeftovers();
        else
            QVERIFY(m_archive->extract(writeArchive("deep.cpz", archive({member("/a.cpf", "a")}))));

        QVERIFY(!entryExists(folder + "/d"));
        if (road == "unpacking")
            QCOMPARE(filesBelow(folder), QStringList{"a.cpf"});
        else
            QVERIFY(!entryExists(folder));
        QCOMPARE(filesBelow(outside), QStringList{"keep.txt"});
    }

    // A check's folder is private from the moment it is made to its removal: made once with mode 0700 and
    // unpacked into as it is, never removed and made again (with the mode a new folder gets) or changed.
    void checkFolderStaysPrivate_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("before");          // another design checked and kept first
        QTest::addColumn<QStringList>("changes");  // of the check's folder, seen from the folder it is in
        const QList<Member> members{member("/a.cpf", "<ControlPanel/>"), member("/images/logo.png", "p"),
                                    member("/a.vlp", "v")};
        QByteArray damaged = archive({member("/a.cpf", "<ControlPanel/>"), member("/b.vlp", "v")});
        damaged[damaged.size() - 3] = char(damaged.at(damaged.size() - 3) ^ 0x55);
        QTest::newRow("design kept for its open") << archive(members) << false << QStringList{"made"};
        QTest::newRow("design checked after another") << archive(members) << true << QStringList{"made"};
        QTest::newRow("design refused after its first member")
            << damaged << false << QStringList{"made", "removed"};
    }

    void checkFolderStaysPrivate()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, before);
        QFETCH(QStringList, changes);
        m_archive->dropChecked();
        // The mode a folder made anew would get.
        const mode_t mask = ::umask(022);
        const auto restoreMask = qScopeGuard([mask] { ::umask(mask); });
        const QString parent = QFileInfo(extractionFolder()).path();
        QVERIFY(QDir().mkpath(parent));
        QString reason;
        if (before) {
            QString first = writeArchive("first.cpz", archive({member("/first.cpf", "1")}));
            QCOMPARE(m_archive->checkDesign(first, reason), UArchive::DesignFile::Unpacked);
        }

        FolderWatch watch(parent);
        QVERIFY(watch.isValid());
        QString path = writeArchive("private.cpz", bytes);
        const bool kept = changes.size() == 1;
        QCOMPARE(m_archive->checkDesign(path, reason),
                 kept ? UArchive::DesignFile::Unpacked : UArchive::DesignFile::Refused);

        const QString prefix = QFileInfo(extractionFolder()).fileName() + "-check-";
        const QList<QPair<QString, QString>> seen = watch.changes(prefix);
        // The check's folder is the one made during this check (the one before it was only removed).
        QString name;
        for (const auto& change : seen) {
            if (change.second == "made") {
                name = change.first;
                break;
            }
        }
        QVERIFY2(!name.isEmpty(), "no check folder was made");
        QStringList ofIt;
        for (const auto& change : seen) {
            if (change.first == name)
                ofIt << change.second;
        }
        QCOMPARE(ofIt.join(", "), changes.join(", "));
        if (kept) {
            QCOMPARE(QFileInfo(m_archive->findCheckedFile(".cpf")).path(), parent + "/" + name);
            QCOMPARE(modeOf(parent + "/" + name), QString("0700"));
        }
        m_archive->dropChecked();
        QVERIFY(!entryExists(parent + "/" + name));
    }

    // The member decoder against Qt's own compressor: stored, fixed and dynamic blocks.
    void decodesQtCompressedData_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("level");
        QByteArray noise(200000, '\0');
        quint32 seed = 12345;
        for (char& c : noise) {
            seed = seed * 1103515245u + 12345u;
            c = char(seed >> 24);
        }
        const QByteArray xml = QByteArray("<Control name=\"Level\" type=\"Slider\"><x>10</x></Control>\n").repeated(3000);
        QTest::newRow("empty") << QByteArray() << -1;
        QTest::newRow("one byte") << QByteArray("a") << -1;
        QTest::newRow("short text, fixed codes") << QByteArray("Lobby") << 9;
        QTest::newRow("xml, dynamic codes") << xml << -1;
        QTest::newRow("xml, fastest level") << xml << 1;
        QTest::newRow("xml, stored blocks") << xml << 0;
        QTest::newRow("noise") << noise << -1;
        QTest::newRow("long runs") << QByteArray(300000, 'x') + QByteArray(5, 'y') + QByteArray(70000, 'x') << 9;
    }

    void decodesQtCompressedData()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, level);
        QByteArray out;
        QCOMPARE(UInflate::uncompress(qCompress(data, level), 1 << 20, out), UInflate::Result::Ok);
        QCOMPARE(out, data);
        // The limit at its value: data of exactly that length is taken, one byte more is not.
        QCOMPARE(UInflate::uncompress(qCompress(data, level), data.size(), out), UInflate::Result::Ok);
        QCOMPARE(out, data);
        if (!data.isEmpty())
            QCOMPARE(UInflate::uncompress(qCompress(data, level), data.size() - 1, out), UInflate::Result::TooLarge);
    }

    // Every cut and every single-bit fault of a stream ends in a clean result, never a read past the input.
    void survivesDamagedStreams()
    {
        const QByteArray data = QByteArray("<Scene name=\"Main\"><Panel name=\"Page 1\"/></Scene>").repeated(8);
        for (int level : {0, 1, 9}) {
            const QByteArray stored = qCompress(data, level);
            QByteArray out;
            for (int cut = 0; cut < stored.size(); ++cut)
                QCOMPARE(UInflate::uncompress(stored.left(cut), 1 << 20, out), UInflate::Result::Corrupt);
            for (int bit = 32; bit < stored.size() * 8; ++bit) {
                QByteArray damaged = stored;
                damaged[bit / 8] = char(damaged.at(bit / 8) ^ (1 << (bit % 8)));
                const UInflate::Result result = UInflate::uncompress(damaged, 1 << 20, out);
                QVERIFY(result == UInflate::Result::Corrupt || (result == UInflate::Result::Ok && out == data));
            }
        }
    }
};

VLR_TEST_MAIN(TestArchive)
#include "tst_archive.moc"
