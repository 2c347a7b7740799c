// The XML writer called directly (sections, escaped attributes and values, every value type, the chassis
// reference form, UTF-8 and big-endian UTF-16 output) against hand-written files, and the logger that keeps
// its interface but never writes.

#include "TestSupport.h"
#include "ULogger.h"
#include "XmlWriter.h"

#include <QDirIterator>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// A file that cannot be opened yields a marker text instead of an empty array, so a writer that
// produced nothing cannot match a fixture that was not found.
QByteArray readFixture(const QString& name)
{
    QFile file(QFINDTESTDATA("fixtures/periph/" + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing fixture>");
}

// The same document every output test writes.
void writeDocument(XmlWriter& writer)
{
    QVERIFY(writer.writeHeader());
    QVERIFY(writer.openSection("Design"));
    QVERIFY(writer.openSection("Control", QString("a<b & \"c\" > 'd'")));
    QVERIFY(writer.openSection("Connection", "Chassis", "Main", 2));
    QVERIFY(writer.openSection("Connection", "Chassis", "Main", 0));
    QVERIFY(writer.openSection("Connection", "", "Main", 5));
    QVERIFY(writer.openSection("Control", "Level", "Slider&Co"));
    // The accented letter takes two bytes in UTF-8 and the euro sign three. In UTF-16 the euro
    // sign is 20 AC, so its high byte is not zero as it is for the ASCII text around it.
    QVERIFY(writer.writeValue("text", QString::fromUtf8("x & y < z > \"q\" 'r' Caf\xC3\xA9 \xE2\x82\xAC")));
    QVERIFY(writer.writeValue("connection", QString("Chassis|||7")));
    // Above the signed 32-bit maximum of 2147483647: passed through a signed int it would come out
    // as -294967296.
    QVERIFY(writer.writeValue("count", 4000000000u));
    QVERIFY(writer.writeValue("offset", -3));
    QVERIFY(writer.writeValue("half", 0.5f));
    QVERIFY(writer.writeValue("third", 1.0f / 3.0f));
    QVERIFY(writer.writeValue("whole", 12.0f));
    QVERIFY(writer.writeValue("tiny", 1e-7f));
    QVERIFY(writer.writeValue("big", 1.5e6f));
    QVERIFY(writer.writeValue("empty", QString()));
    // Innermost first, the reverse of the six openings above.
    for (const char* element : {"Control", "Connection", "Connection", "Connection", "Control", "Design"})
        QVERIFY(writer.closeSection(element));
    writer.flush();
}

} // namespace

class TestXmlWriter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with writesDocument by the _data suffix and runs that test once per row.
    // File and array rows of one encoding share a fixture, so both outputs must give identical
    // bytes. The casts to int match the declared column type, which QFETCH relies on.
    void writesDocument_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("toFile");
        QTest::addColumn<QString>("expected");
        QTest::newRow("utf-8 array") << int(XmlWriter::Utf8) << false << "xmlwriter_utf8.xml";
        QTest::newRow("utf-8 file") << int(XmlWriter::Utf8) << true << "xmlwriter_utf8.xml";
        QTest::newRow("utf-16 array") << int(XmlWriter::Utf16) << false << "xmlwriter_utf16.xml";
        QTest::newRow("utf-16 file") << int(XmlWriter::Utf16) << true << "xmlwriter_utf16.xml";
    }

    void writesDocument()
    {
        QFETCH(int, encoding);
        QFETCH(bool, toFile);
        QFETCH(QString, expected);

        QByteArray written;
        if (toFile) {
            // The folder is deleted when this block ends, so the bytes are copied into written
            // before then. The file is declared after the folder and is therefore destroyed before
            // it.
            QTemporaryDir dir(VlrTest::testFolderTemplate());
            QFile file(dir.filePath("out.xml"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            {
                // The writer holds a pointer to the file, so its scope ends before the file is
                // closed and reopened for reading from the start.
                XmlWriter writer;
                writer.setFile(&file);
                writer.setEncoding(encoding);
                writeDocument(writer);
            }
            file.close();
            QVERIFY(file.open(QIODevice::ReadOnly));
            written = file.readAll();
        } else {
            XmlWriter writer;
            writer.setByteArray(&written);
            writer.setEncoding(encoding);
            writeDocument(writer);
        }
        QCOMPARE(written, readFixture(expected));
    }

    // The other tests set the output first and the encoding second; here the order is reversed,
    // and the byte order mark and two-byte characters must still appear.
    void encodingBeforeOutputIsAppliedLater()
    {
        QByteArray written;
        XmlWriter writer;
        writer.setEncoding(XmlWriter::Utf16);
        writer.setByteArray(&written);
        QVERIFY(writer.writeHeader());
        writer.flush();
        const QString declaration = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n";
        QByteArray expected("\xFE\xFF");
        // The declaration is pure ASCII, so each high byte is zero: '<' becomes 00 3C.
        for (const QChar c : declaration)
            expected.append(char(0)).append(char(c.unicode()));
        QCOMPARE(written, expected);
    }

    void otherEncodingIsStoredAsZeroAndKeepsTheName()
    {
        QByteArray written;
        XmlWriter writer;
        writer.setByteArray(&written);
        writer.setEncoding(7);
        QCOMPARE(writer.getEncoding(), 0);
        QVERIFY(writer.writeHeader());
        writer.flush();
        QCOMPARE(written, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
    }

    void nothingWithoutOutputOrElement()
    {
        XmlWriter writer;
        writer.setFile(nullptr);
        writer.setByteArray(nullptr);
        QVERIFY(!writer.writeHeader());
        QVERIFY(!writer.openSection("a"));
        QVERIFY(!writer.closeSection("a"));
        QVERIFY(!writer.writeValue("a", 1));
        QVERIFY(!writer.writeValue("a", QString("b")));
        QCOMPARE(writer.archiveFile("logo", "/x/logo.png"), QString("/x/logo.png"));

        QByteArray written;
        writer.setByteArray(&written);
        // An empty element name is refused even with an output set, and leaves no bytes behind, as
        // the comparison below shows.
        QVERIFY(!writer.openSection(""));
        QVERIFY(!writer.openSection("", "n"));
        QVERIFY(!writer.closeSection(""));
        // An unbalanced close only shortens the indentation.
        QVERIFY(writer.closeSection("z"));
        // The indentation does not go below zero: after the stray close, "a" starts at the margin
        // and "b" gets one tab. A depth of -1 would have left "b" without its tab.
        QVERIFY(writer.openSection("a"));
        QVERIFY(writer.writeValue("b", 3));
        writer.flush();
        QCOMPARE(written, QByteArray("</z>\n<a>\n\t<b>3</b>\n"));
    }

    void loggerIsOneObjectAndWritesNothing()
    {
        ULogger* logger = ULogger::instance();
        QCOMPARE(ULogger::instance(), logger);
        QCOMPARE(logger->_getFileName(), QString("vlrlog.txt"));

        const QString home = VlrTest::homeFolder();
        QDir(home).mkpath(logger->getPath());
        // A log someone left on disk survives the clean-up: it frees a file object, never a file.
        const QString kept = QDir(logger->getPath()).filePath("vlrlog.txt");
        {
            QFile file(kept);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kept");
        }
        logger->logInfo("Test Log Write Success");
        logger->log("text");
        logger->logByteData("bytes", QByteArray("\x01\x02", 2));
        logger->logStringData("text", "data");
        logger->_onLogTrimLoopTick();
        logger->_close();
        logger->_cleanup();
        QVERIFY(!logger->isOpen());
        QVERIFY(QFile::exists(kept));
        // Removed before the search below, which would otherwise find this file and blame the
        // logger for it.
        QVERIFY(QFile::remove(kept));

        // Logging after the clean-up must not bring a file back either.
        logger->logInfo("again");
        QStringList logs;
        // The wildcard also catches names with a suffix, and the Hidden flag lets the search see
        // dot files and enter dot folders.
        QDirIterator it(home, {"vlrlog*"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            logs << it.next();
        QVERIFY2(logs.isEmpty(), qPrintable(logs.join(", ")));
    }
};

VLR_TEST_MAIN(TestXmlWriter)
#include "tst_xmlwriter.moc"
