// Chassis nodes and cards: platform, model check against the family tables,
// module tables, protocol and transport choice, the amplifier proxy decision,
// and going online against loopback listeners.

#include "HardwareFixtures.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include "HAudioIO.h"
#include "HBlock.h"
#include "HChassis.h"
#include "HDante.h"
#include "HQDXLink.h"
#include "HRoot.h"
#include "IInterface.h"
#include "MModel.h"
#include "PProtocol.h"
#include "USettings.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

using namespace HardwareFixtures;

namespace {

// Builds a chassis from "key=value" strings, applied in the order given. The result hangs in no
// tree, so the caller must take it over: the tests either hold it in a unique_ptr or add it to an
// HRoot, and they do not delete one they have added.
HChassis* device(const QStringList& properties, const QString& type = QString())
{
    // An empty type picks the default constructor instead of handing it an empty string, so
    // callers that leave the type out get the same object as plain HChassis does.
    auto* chassis = type.isEmpty() ? new HChassis : new HChassis(type);
    applyProperties(chassis, properties);
    return chassis;
}

// A chassis under the root with one block, which a panel uses when inPanel.
HChassis* attachedDevice(HRoot& root, const QStringList& properties, bool inPanel)
{
    // The inPanel choice matters to what the chassis does later: in
    // goingOnlineConnectsToTheDesignsAddressAndPort the chassis with a block in a panel announces
    // its state and connects, and the one without does neither.
    HChassis* chassis = device(properties);
    root.addNode(chassis);
    auto* gain = new HBlock;
    applyProperties(gain, { "title=Gain" });
    chassis->addNode(gain);
    // Nothing is set for false, so a block that was never told otherwise has to count as not being
    // on a panel; the tests that pass false depend on that default.
    if (inPanel)
        gain->setInPanel(true);
    return chassis;
}

// Empties both stores the amplifier code reads. The proxy store holds the keys of the last
// decision, such as isDesignHasKvex and kvexIp, and the full-screen store holds the kvexIp that
// the proxy monitor polls. A value left by one row would change what the next row decides.
void clearProxyStores()
{
    USettings::proxyStore()->clear();
    USettings::fullScreenStore()->clear();
}

} // namespace

// Qt Test pairs each slot ending in _data with the slot of the same name and runs that slot once
// per row, with init and cleanup around each run. Every row therefore starts with empty proxy
// stores and builds its own nodes, and rows can be added, removed or reordered freely.
class TestHardwareChassis : public QObject
{
    Q_OBJECT

private slots:
    // This runs before each data row too, not just once per function. Tests that want stored
    // values must write them in their own body, after this call.
    void init() { clearProxyStores(); }
    // Objects released with deleteLater go away only when a deferred delete event is delivered.
    // The null receiver means all objects, so what one row scheduled is gone before the next
    // begins, even if that row never ran an event loop.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Only the type "Ostra" leads to other defaults. "QDX" is a non-empty type that must end up
    // exactly like the default constructor, which shows that an unlisted type falls back instead
    // of leaving the port or protocol unset.
    void construction_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<bool>("dashboard");
        QTest::newRow("default") << "" << "10055" << "QDX" << "VLD" << false;
        QTest::newRow("loudspeaker") << "Ostra" << "49494" << "VRA60" << "VRA60" << true;
        QTest::newRow("other type") << "QDX" << "10055" << "QDX" << "VLD" << false;
    }

    // Checks what the constructor alone settles, before any property is read: port, platform and
    // protocol are there from the start, while the interface is still null and the chassis is
    // offline. The interface comes later, from configureInterface or the first setOnline.
    void construction()
    {
        QFETCH(QString, type);
        QFETCH(QString, port);
        QFETCH(QString, platform);
        QFETCH(QString, protocol);
        QFETCH(bool, dashboard);
        std::unique_ptr<HChassis> chassis(type.isEmpty() ? new HChassis : new HChassis(type));
        QCOMPARE(chassis->getSerialPort(), port);
        QCOMPARE(chassis->getPlatform(), platform);
        QVERIFY(chassis->getProtocol());
        QCOMPARE(chassis->getProtocol()->getProtocolName(), protocol);
        QCOMPARE(chassis->isNodeForHealthDashboard(), dashboard);
        QVERIFY(chassis->isChassis());
        QCOMPARE(chassis->getTypeName(), QStringLiteral("HCHASSIS"));
        QCOMPARE(chassis->getCategory(), QStringLiteral("Chassis"));
        QVERIFY(!chassis->getInterface());
        QVERIFY(!chassis->getOnline());

        // A later device type changes the platform but never the protocol.
        PProtocol* before = chassis->getProtocol();
        // For the default row the platform moves from QDX to TRV, for the loudspeaker row from
        // VRA60 to TRV. The protocol is compared by pointer, so replacing it with a new object of
        // the same name would fail as well.
        applyProperties(chassis.get(), { "deviceType=TRV-A4" });
        QCOMPARE(chassis->getPlatform(), QStringLiteral("TRV"));
        QCOMPARE(chassis->getProtocol(), before);
    }

    // Covers the two ways fields reach a chassis: a design's "key=value" properties, and the
    // attribute calls of a control-panel connection. The two spell their keys differently, for
    // example ipAddress in the first and ipaddress in the second.
    void properties()
    {
        std::unique_ptr<HChassis> chassis(device({ "title=QDX-20 (Main)", "ipAddress=10.1.2.3", "ipPort=80",
                                                   "monitorPort=81", "serialPortNumber=4000", "isMainQDX=True" }));
        QCOMPARE(chassis->getIPAddress(), QStringLiteral("10.1.2.3"));
        QCOMPARE(chassis->getIPPort(), QStringLiteral("80"));
        QCOMPARE(chassis->getMonitorPort(), QStringLiteral("81"));
        QCOMPARE(chassis->getSerialPort(), QStringLiteral("4000"));
        QVERIFY(chassis->isMain());
        // The flag's value is case-sensitive: "True" above makes a main chassis, "true" does not.
        std::unique_ptr<HChassis> other(device({ "isMainQDX=true" }));
        QVERIFY(!other->isMain());

        // A control-panel connection names its fields in lower case; every one that matches is taken.
        std::unique_ptr<HChassis> connection(new HChassis);
        for (const auto& pair : QList<QPair<QString, QString>>{ { "title", "QDX-40" }, { "ipaddress", "10.0.0.2" },
                                                                { "serialport", "5000" }, { "platform", "TRV" },
                                                                { "ipAddress", "ignored" } }) {
            // The pair is const in this loop, so the name is copied into a variable that the two
            // calls can share. Each field is one processAttributes followed by one
            // terminateAttributes with the same name.
            QString name = pair.first;
            connection->processAttributes(name, pair.second);
            connection->terminateAttributes(name);
        }
        QCOMPARE(connection->getTitle(), QStringLiteral("QDX-40"));
        QCOMPARE(connection->getIPAddress(), QStringLiteral("10.0.0.2"));
        QCOMPARE(connection->getSerialPort(), QStringLiteral("5000"));
        QCOMPARE(connection->getPlatform(), QStringLiteral("TRV"));
        QVERIFY(!connection->getInterface()); // it has a protocol, so nothing is configured yet
    }

    // The family at the start of the device type decides. LNK and IN map to the QDX platform but
    // are also Tarsel devices; KVEX and KVE share the KVE platform, yet only KVEX belongs on the
    // health dashboard.
    void platformFromDeviceType_data()
    {
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("tarsel");
        QTest::addColumn<bool>("dashboard");
        QTest::newRow("QDX") << "QDX-20" << "QDX" << false << false;
        QTest::newRow("VLP") << "VLP-7" << "QDX" << false << false;
        QTest::newRow("LNK") << "LNK-9" << "QDX" << true << false;
        QTest::newRow("IN") << "IN-4" << "QDX" << true << false;
        QTest::newRow("TRV") << "TRV-A1" << "TRV" << false << false;
        QTest::newRow("KVEX") << "KVEX330" << "KVE" << false << true;
        QTest::newRow("KVE") << "KVE212" << "KVE" << false << false;
        // An unknown family empties the platform. It does not keep the QDX the constructor had
        // set, and the lower-case row shows that "qdx-20" counts as unknown too.
        QTest::newRow("other") << "ZZZ" << "" << false << false;
        QTest::newRow("lower case") << "qdx-20" << "" << false << false;
    }

    // A new chassis already has the platform QDX, so the rows expecting QDX would also pass if the
    // device type were not read at all. The rows for TRV, KVE and the empty platform are the ones
    // that prove the mapping runs.
    void platformFromDeviceType()
    {
        QFETCH(QString, deviceType);
        QFETCH(QString, platform);
        QFETCH(bool, tarsel);
        QFETCH(bool, dashboard);
        std::unique_ptr<HChassis> chassis(device({ "deviceType=" + deviceType }));
        QCOMPARE(chassis->getPlatform(), platform);
        QCOMPARE(chassis->isTarsel(), tarsel);
        QCOMPARE(chassis->isNodeForHealthDashboard(), dashboard);
    }

    // The title is looked up without its bracketed remark and the blank before it: "QDX-20 (Main)"
    // and "QDX-20(Main)" both become "QDX-20". A title that starts with the bracket leaves nothing
    // to look up and is rejected.
    void modelCheck_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("deviceType");
        QTest::addColumn<bool>("kept");
        QTest::newRow("main suffix") << "QDX-20 (Main)" << "QDX-20" << true;
        QTest::newRow("suffix without blank") << "QDX-20(Main)" << "QDX-20" << true;
        QTest::newRow("plain") << "QDX-20" << "QDX-20" << true;
        QTest::newRow("bracket first") << "(Main)" << "QDX-20" << false;
        QTest::newRow("unknown model") << "QDX-9" << "QDX-9" << false;
        // VRA60 is kept although the "no table" row of chassisTables finds no entry for it, so a
        // loudspeaker passes without a table lookup. A remark after the name does not change that.
        QTest::newRow("loudspeaker") << "VRA60" << "" << true;
        QTest::newRow("loudspeaker remark") << "VRA60 (Lobby)" << "" << true;
        QTest::newRow("amplifier") << "KVEX330" << "KVEX330" << true;
        // The device type chooses the table and the title is searched in it. KVEX330 is listed for
        // the KVE platform, but "QDX-20" selects the QDX table, so the node is refused.
        QTest::newRow("amplifier on processor table") << "KVEX330" << "QDX-20" << false;
        // The reverse case: the title is a listed model, but "ZZZ" leaves the platform empty, and
        // with no platform there is no table to find it in.
        QTest::newRow("unknown family") << "QDX-20" << "ZZZ" << false;
        QTest::newRow("TRV") << "TRV-A2 (Hall)" << "TRV-A2" << true;
    }

    // Runs completeNode, whose result tells whether the node may stay in the design.
    void modelCheck()
    {
        QFETCH(QString, title);
        QFETCH(QString, deviceType);
        QFETCH(bool, kept);
        std::unique_ptr<HChassis> chassis(device({ "title=" + title, "deviceType=" + deviceType }));
        // Qt Test fails a test when an announced message does not arrive, so this line both
        // silences the warning and requires it. It must stay limited to the rejected rows, since
        // the kept ones log nothing of the kind.
        if (!kept)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to find the chassis title"));
        QCOMPARE(chassis->completeNode(), kept);
    }

    void chassisTables_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("listed");
        // The full list of accepted models by platform. A model added to or taken from a chassis
        // table needs the same change here; a missing entry in this map would go unnoticed, while
        // a removed table line fails its row.
        const QMap<QString, QStringList> rows = {
            { "QDX", { "QDX-2", "QDX-11 II", "QDX-20", "QDX-70", "QDX-40", "QDX-90", "LNK-9", "QDC-50", "QDC-5AEC",
                       "QDC-50C", "QDC-70C", "QDX-20A", "QDX-40A", "QDX-20AD", "QDX-40AD", "VLP-7", "VLP-8",
                       "VLP-9" } },
            { "KVE", { "KVE812", "KVE212", "KVE-812", "KVE-212", "KVEX330", "KVEX660", "KVEX990" } },
            { "TRV", { "TRV-A4", "TRV-A3", "TRV-A2", "TRV-A1" } },
        };
        // Makes one row per model, named by platform and model, such as "TRV TRV-A4", so that a
        // failure names the table and the entry at once.
        for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
            for (const QString& model : it.value())
                QTest::newRow(qPrintable(it.key() + " " + model)) << it.key() << model << true;
        }
        // The lookup compares whole names exactly. The blank in "QDX-20 " is not trimmed here, so
        // a caller has to cut it off first, as the remark cases of modelCheck need.
        QTest::newRow("trailing blank") << "QDX" << "QDX-20 " << false;
        QTest::newRow("lower case") << "qdx" << "qdx-20" << false;
        QTest::newRow("lower case model") << "QDX" << "qdx-20" << false;
        QTest::newRow("other family") << "TRV" << "QDX-20" << false;
        // "QDX" is the beginning of many entries but is not one itself, which rules out a search
        // by prefix or by contained text.
        QTest::newRow("part of a name") << "QDX" << "QDX" << false;
        QTest::newRow("empty model") << "QDX" << "" << false;
        QTest::newRow("no table") << "VRA60" << "VRA60" << false;
        QTest::newRow("no platform") << "" << "QDX-20" << false;
    }

    void chassisTables()
    {
        QFETCH(QString, platform);
        QFETCH(QString, model);
        QFETCH(bool, listed);
        HChassis chassis;
        // The platform is set directly instead of through a device type, because a device type
        // could not produce values such as "qdx" or "VRA60", and the lookup has to be tried with
        // those as well.
        QString name = QStringLiteral("platform");
        chassis.processAttributes(name, platform);
        QCOMPARE(chassis.findInDict("Chassis.dict", model), listed);
    }

    // Expected resource file and heading for each card name, by platform and direction. In the
    // rows direction 1 is an input, 2 an output and 0 neither. A card without a match has an empty
    // path and stays under the analog heading, so "analog" in a row does not by itself mean that
    // the card was recognised.
    void moduleTables_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("category");
        // The headings go through the translation context of HAudioIO, so the comparison holds in
        // whatever language the code under test answers.
        const QString analog = HAudioIO::tr("Analog I/O");
        const QString digital = HAudioIO::tr("Digital I/O");
        const QString pstn = HAudioIO::tr("PSTN I/O");
        const QString voip = HAudioIO::tr("VoIP I/O");
        const QString usb = HAudioIO::tr("USB I/O");
        const auto row = [](const char* name, const QString& platform, int direction, const QString& card,
                            const QString& file, const QString& category) {
            // The path is put together from the platform and the file: "QDX" and "Input_2.xml"
            // give ":/data/QDX/Input_2.xml". An empty file name stands for no match and expects an
            // empty path, not the bare folder.
            QTest::newRow(name) << platform << direction << card
                                << (file.isEmpty() ? QString() : ":/data/" + platform + "/" + file) << category;
        };
        row("QDX in mic", "QDX", 1, "4ch Mic/Line Input", "Input_2.xml", analog);
        row("QDX in mic II", "QDX", 1, "4ch Mic/Line Input II", "Input_2.xml", analog);
        row("QDX in 4x4", "QDX", 1, "4x4 Mic/Line", "Input_2.xml", analog);
        row("QDX in EDR", "QDX", 1, "4ch EDR Input", "Input_2.xml", analog);
        row("QDX in AES3", "QDX", 1, "8ch AES3 In", "In_0.xml", digital);
        row("QDX in PSTN", "QDX", 1, "PSTN", "PstnIn.xml", pstn);
        row("QDX in VOIP", "QDX", 1, "VOIP", "VoipIn.xml", voip);
        // VOIP is matched by the start of the name: "VOIP-2 lines" is no entry of its own but
        // finds the same file as "VOIP".
        row("QDX in VOIP prefix", "QDX", 1, "VOIP-2 lines", "VoipIn.xml", voip);
        row("QDX in USB", "QDX", 1, "USB", "UsbIn.xml", usb);
        // By its name alone a Dante card is not found here. Its file comes from the HDante class,
        // which danteCard checks.
        row("QDX in Dante name", "QDX", 1, "Dante 64In64Out", "", analog);
        row("QDX out line II", "QDX", 2, "4ch Line Output II", "Output_2.xml", analog);
        row("QDX out 4x4", "QDX", 2, "4x4 Mic/Line", "Output_2.xml", analog);
        row("QDX out EDR", "QDX", 2, "4ch EDR Output", "Output_2.xml", analog);
        row("QDX out SDR", "QDX", 2, "4ch SDR Output", "Output_2.xml", analog);
        row("QDX out AES3", "QDX", 2, "8ch AES3 Out", "Out_0.xml", digital);
        row("QDX out link", "QDX", 2, "QDXLink Output", "Out_0.xml", digital);
        row("QDX out PSTN", "QDX", 2, "PSTN", "TelephonyOut.xml", pstn);
        row("QDX out VOIP", "QDX", 2, "VOIP", "TelephonyOut.xml", voip);
        row("QDX out USB", "QDX", 2, "USB", "UsbIn.xml", usb);
        // Inputs and outputs have separate tables. "8ch AES3 In" is known for direction 1 in a row
        // above, but asked for as an output it finds nothing.
        row("QDX out AES3 In", "QDX", 2, "8ch AES3 In", "", analog);
        row("KVE in 4x4", "KVE", 1, "4x4 Mic/Line", "Amp_In_1.xml", QStringLiteral("Amp I/O"));
        row("KVE in EDR", "KVE", 1, "4ch EDR Input", "Amp_In_1.xml", digital);
        row("KVE out 4x4", "KVE", 2, "4x4 Mic/Line", "Amp_1.xml", QStringLiteral("Amp I/O"));
        row("TRV in 4x4", "TRV", 1, "4x4 Mic/Line", "Amp_In_1.xml", QStringLiteral("Amp I/O"));
        row("TRV out 4x4", "TRV", 2, "4x4 Mic/Line", "Amp_1.xml", QStringLiteral("Amp I/O"));
        // The tables differ between the amplifier platforms too: KVE knows the EDR input card, TRV
        // does not.
        row("TRV in EDR", "TRV", 1, "4ch EDR Input", "", analog);
        row("unknown card", "QDX", 1, "8ch Mystery", "", analog);
        row("no platform", "", 1, "USB", "", analog);
        row("no direction", "QDX", 0, "USB", "", analog);
        row("case differs", "QDX", 1, "usb", "", analog);
        // Empty lines after the rows match nothing, in every table.
        for (const char* platform : { "QDX", "KVE", "TRV" }) {
            // Two directions for each of the three platforms make six rows, from "empty card name
            // QDX in" to "empty card name TRV out". The QByteArray has to be a named variable,
            // because row receives only a pointer into it.
            for (int direction : { 1, 2 }) {
                const QByteArray name = QByteArray("empty card name ") + platform + (direction == 1 ? " in" : " out");
                row(name.constData(), platform, direction, "", "", analog);
            }
        }
    }

    // The card has no platform of its own and takes it from the chassis above it, so it must be
    // added to the chassis before its path is asked for. The argument of getPath has no influence
    // on the expected result.
    void moduleTables()
    {
        QFETCH(QString, platform);
        QFETCH(int, direction);
        QFETCH(QString, card);
        QFETCH(QString, path);
        QFETCH(QString, category);
        HRoot root;
        auto* chassis = new HChassis;
        QString name = QStringLiteral("platform");
        chassis->processAttributes(name, platform);
        root.addNode(chassis);
        auto* io = new HAudioIO(card, static_cast<HAudioIO::iotype>(direction));
        chassis->addNode(io);
        // The path is asked for before the category; cardHeadings keeps the same order. Keep it
        // when adding checks.
        QCOMPARE(io->getPath("ignored"), path);
        QCOMPARE(io->getCategory(), category);
    }

    // Shows which cards a heading of the node tree collects. The analog heading returns every card
    // of the chassis in the order added, whatever its kind, while the digital and Dante headings
    // return only their own.
    void cardHeadings()
    {
        HRoot root;
        HChassis* chassis = device({ "deviceType=QDX-20" });
        root.addNode(chassis);
        auto* usb = new HAudioIO("USB", HAudioIO::input);
        auto* aes = new HAudioIO("8ch AES3 In", HAudioIO::input);
        auto* dante = new HDante("Dante", HAudioIO::output);
        for (HNode* card : QList<HNode*>{ usb, aes, dante })
            chassis->addNode(card);
        usb->getPath(QString());
        aes->getPath(QString());
        QList<HNode*> list;
        QVERIFY(root.getExpandedNodeList(HAudioIO::tr("Analog I/O"), &list));
        QCOMPARE(list, (QList<HNode*>{ usb, aes, dante }));
        // The same list is passed again without clearing it, and afterwards holds only the AES3
        // card: a successful call replaces the contents instead of appending to them.
        QVERIFY(root.getExpandedNodeList(HAudioIO::tr("Digital I/O"), &list));
        QCOMPARE(list, (QList<HNode*>{ aes }));
        QVERIFY(root.getExpandedNodeList(QStringLiteral("Dante I/O"), &list));
        QCOMPARE(list, (QList<HNode*>{ dante }));
        // There is no list for the USB heading even though a USB card is present; that card is
        // reached through the analog heading above.
        QVERIFY(!root.getExpandedNodeList(HAudioIO::tr("USB I/O"), &list));
    }

    // Channel labels are numbered from 1 in the properties but from 0 in the calls, so label2 is
    // channel 1. An index past the end or below zero gives an empty string instead of failing.
    void linkCard()
    {
        HRoot root;
        HChassis* tarsel = device({ "deviceType=LNK-9" });
        HChassis* plain = device({ "deviceType=QDX-20" });
        root.addNode(tarsel);
        root.addNode(plain);
        auto* link = new HQDXLink;
        applyProperties(link, { "label=L", "label1=A", "label2=B", "levelIn:0:-20", "title=Torvane" });
        plain->addNode(link);
        // The card's label is put in front: "L" and "B" become "L-B". The search by label two
        // lines below takes the bare "B", without that prefix, and gives -1 when nothing fits.
        QCOMPARE(link->getChannelLabel(1), QStringLiteral("L-B"));
        QCOMPARE(link->getChannelLabel(2), QString());
        QCOMPARE(link->getChannelLabel(-1), QString());
        QCOMPARE(link->getChannelIndex("B"), 1);
        QCOMPARE(link->getChannelIndex("C"), -1);
        QCOMPARE(link->getChannelLabelCount(), 2);
        // The limits are written as "levelIn:0:-20", with colons instead of an equals sign, and
        // come back as the text "0,-20" in the same order.
        QCOMPARE(link->getSliderLimits("levelIn"), QStringLiteral("0,-20"));
        QCOMPARE(link->getCategory(), HAudioIO::tr("Digital I/O"));
        QCOMPARE(int(link->getIoType()), 3);
        QCOMPARE(link->getPath("x"), QStringLiteral(":/data/QDX/QDXLink_0.xml"));

        auto* tarselLink = new HQDXLink;
        // This card is given the label "Named" before it joins the LNK-9 chassis. Under a Tarsel
        // chassis that label is not what getLabel returns, unlike the card on the QDX-20 above,
        // which uses its own.
        applyProperties(tarselLink, { "label=Named" });
        tarsel->addNode(tarselLink);
        QCOMPARE(tarselLink->getLabel(), QStringLiteral("Torvane"));
    }

    // The name begins with VOIP on purpose: an HAudioIO of that name would get the VoIP file,
    // while an HDante keeps its own. Its channel labels come without the card's label, so channel
    // 0 is "A", not "D-A" as an HQDXLink would have it.
    void danteCard()
    {
        HRoot root;
        HChassis* chassis = device({ "deviceType=QDX-20" });
        root.addNode(chassis);
        auto* dante = new HDante("VOIP-ish", HAudioIO::input);
        applyProperties(dante, { "label=D", "label1=A", "label2=B", "cardPin1=5", "cardPin2=7", "cardPin3=x" });
        chassis->addNode(dante);
        QCOMPARE(dante->getCardName(), QStringLiteral("VOIP-ish"));
        QCOMPARE(dante->getChannelLabel(0), QStringLiteral("A"));
        QCOMPARE(dante->getCardPin(1), 7);
        // "cardPin3=x" is no number and reads as 0, but it still takes its place: three pins are
        // counted although only two channels have labels. Zero thus means an unreadable pin, and
        // -1 an index outside the list.
        QCOMPARE(dante->getCardPin(2), 0);
        QCOMPARE(dante->getCardPin(3), -1);
        QCOMPARE(dante->getCardPin(-1), -1);
        QCOMPARE(dante->getChannelCount(), 2);
        QCOMPARE(dante->getCardPinCount(), 3);
        QCOMPARE(dante->getChannelIndex("B"), 1);
        QCOMPARE(dante->getPath("x"), QStringLiteral(":/data/QDX/Dante_0.xml"));
        QCOMPARE(HDante().getIoType(), HAudioIO::iotype(0));
    }

    // The address column is compared only for the TCP rows, so the empty address of the
    // loudspeaker row is not a claim about its UDP interface. In the unknown family row it is one:
    // no address was given, and the interface must report none.
    void transportChoice_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("properties");
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("address");
        QTest::newRow("processor") << "" << QStringList{ "ipAddress=127.0.0.1" } << "TcpClient Interface" << "127.0.0.1";
        QTest::newRow("amplifier line") << "" << QStringList{ "deviceType=TRV-A4", "ipAddress=127.0.0.2" } << "TcpClient Interface" << "127.0.0.2";
        QTest::newRow("unknown family") << "" << QStringList{ "deviceType=ZZZ" } << "TcpClient Interface" << "";
        QTest::newRow("loudspeaker") << "Ostra" << QStringList{ "ipAddress=127.0.0.1" } << "UDPClient Interface" << "";
    }

    // The first setOnline creates the interface, even for a chassis that no panel uses. Interface,
    // owner and protocol must then point at each other, since the protocol sends through the
    // interface and the interface hands what it receives to the protocol.
    void transportChoice()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, properties);
        QFETCH(QString, transport);
        QFETCH(QString, address);
        HRoot root;
        HChassis* chassis = device(properties, type);
        root.addNode(chassis);
        QSignalSpy online(chassis, &HChassis::onlineStateChanged);
        chassis->setOnline(true);
        IInterface* made = chassis->getInterface();
        QVERIFY(made);
        QCOMPARE(made->getInterfaceName(), transport);
        if (transport.startsWith("Tcp"))
            QCOMPARE(made->getAddressString(), address);
        QCOMPARE(made->getOwner(), chassis);
        QCOMPARE(made->getProtocol(), chassis->getProtocol());
        QCOMPARE(chassis->getProtocol()->getInterface(), made);
        QCOMPARE(online.count(), 0); // no node of it is on a panel
        QVERIFY(!chassis->getOnline());
        // A second request must find the interface already there. The pointer comparison would
        // catch a new one of the same kind, which would leave the protocol and the owner tied to
        // the old object.
        chassis->setOnline(true);
        QCOMPARE(chassis->getInterface(), made); // never replaced
    }

    void goingOnlineConnectsToTheDesignsAddressAndPort()
    {
        // Two listeners: the design names the second one; the first must see nothing.
        QTcpServer decoy;
        // This local variable hides the helper function device() for the rest of the body, so both
        // chassis below are made with attachedDevice. portOutOfRangeDoesNotWrap has the same name
        // in use.
        QTcpServer device;
        QVERIFY(decoy.listen(QHostAddress::LocalHost, 0));
        // Port 0 lets the system choose a free port. Both servers must listen before the chassis
        // are made, because the chosen ports are written into the properties.
        QVERIFY(device.listen(QHostAddress::LocalHost, 0));

        HRoot root;
        HChassis* unused = attachedDevice(root, { "title=QDX-40", "ipAddress=127.0.0.1",
                                                  "serialPortNumber=" + QString::number(decoy.serverPort()) },
                                          false);
        HChassis* used = attachedDevice(root, { "title=QDX-20 (Main)", "ipAddress=127.0.0.1",
                                                "serialPortNumber=" + QString::number(device.serverPort()) },
                                        true);
        // The spies are created before setOnline, because the signal comes out of that call
        // itself: the counts below are checked without the event loop having run in between.
        QSignalSpy usedOnline(used, &HChassis::onlineStateChanged);
        QSignalSpy unusedOnline(unused, &HChassis::onlineStateChanged);

        unused->setOnline(true);
        used->setOnline(true);
        QCOMPARE(usedOnline.count(), 1);
        QCOMPARE(usedOnline.at(0).at(0).toBool(), true);
        QCOMPARE(unusedOnline.count(), 0);

        QTRY_VERIFY_WITH_TIMEOUT(device.hasPendingConnections(), 5000);
        // The server is the parent of this socket, and the unique_ptr owns it as well. That works
        // because peer is declared after device and so is destroyed first, which takes it off the
        // server's list of children.
        std::unique_ptr<QTcpSocket> peer(device.nextPendingConnection());
        QCOMPARE(peer->localPort(), device.serverPort());
        QCOMPARE(peer->peerAddress(), QHostAddress(QHostAddress::LocalHost));
        // The connection is completed by the event loop, so the online state is given up to five
        // seconds instead of being read at once.
        QTRY_VERIFY_WITH_TIMEOUT(used->getOnline(), 5000);

        // Only the chassis whose block is on a panel connected.
        QTest::qWait(100);
        // The one expected connection was taken out by nextPendingConnection, so anything pending
        // now would be a second one. The short wait before gives such a connection time to arrive.
        QVERIFY(!device.hasPendingConnections());
        QVERIFY(!decoy.hasPendingConnections());
        QVERIFY(!unused->getOnline());

        used->setOnline(false);
        QCOMPARE(usedOnline.count(), 2);
        QCOMPARE(usedOnline.at(1).at(0).toBool(), false);
        // The state is looked at first because waitForDisconnected returns false, with a warning,
        // on a socket that is already unconnected. The 10 ms keep each attempt short and leave the
        // repeating to the macro.
        QTRY_VERIFY_WITH_TIMEOUT(peer->state() == QAbstractSocket::UnconnectedState || peer->waitForDisconnected(10),
                                 5000);
        QVERIFY(!used->getOnline());
    }

    void portOutOfRangeDoesNotWrap()
    {
        QTcpServer device;
        QVERIFY(device.listen(QHostAddress::LocalHost, 0));
        // Cut to 16 bits this port would be the listener's.
        const uint wrapped = device.serverPort() + 65536u;
        HRoot root;
        // As an example, if the listener got port 50000, the design asks for 115536, whose low 16
        // bits are 50000 again. The number travels as text, so the whole value reaches the code
        // that has to refuse it.
        HChassis* chassis = attachedDevice(root, { "title=QDX-20", "ipAddress=127.0.0.1",
                                                   "serialPortNumber=" + QString::number(wrapped) },
                                           true);
        // Both warnings are required, not just tolerated: a chassis that stayed offline without
        // saying why would fail here.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("out of range; not connecting"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Not connecting"));
        chassis->setOnline(true);
        // That nothing connects cannot be waited for as an event, so the test allows a fixed time
        // in which a wrapped connection to this machine would have shown up.
        QTest::qWait(200);
        QVERIFY(!device.hasPendingConnections());
        QVERIFY(!chassis->getOnline());
    }

    // The amplifier's proxy, by its main chassis, this computer's proxy address and whether the design asks
    // for it: the transport and address, the keys the KVEX Proxy dialog reads, and the log lines that say, in
    // order, which conditions held and what was decided.
    void proxyDecision_data()
    {
        QTest::addColumn<QString>("main"); // the main chassis' title, or none
        QTest::addColumn<QString>("pcProxy");
        QTest::addColumn<bool>("designAsks");
        QTest::addColumn<QString>("transport");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("proxyType");
        QTest::addColumn<QString>("proxyInfo");
        QTest::addColumn<bool>("monitor");
        QTest::addColumn<QStringList>("log");
        // The "(RTC)" in the title is what makes a main chassis usable as a route; the same model
        // with "(Main)" is treated as a design without one.
        const QString rtc = QStringLiteral("QDX-20 (RTC)");
        const QString noRtc = QStringLiteral("QDX-20 (Main)");
        // The second line of this text is the address proxyDecision gives the main chassis. The
        // two must be changed together.
        const QString rtcInfo = QStringLiteral("Using RTC for KVEX Proxy.\n10.0.0.5");
        const QString vldInfo = QStringLiteral("Using VLD for KVEX Proxy.");
        const QString noRoute = QStringLiteral("There is no KVEX Proxy configured for VLD or RTC.");
        const QString noProxyWarning = QStringLiteral("Warning: There is no Proxy configured for the KVEX to communicate with.");
        // What the decision logs before its row's lines: the main chassis, the design's wish and the address
        // (read once, with the reader's own line).
        const auto conditions = [](const QString& main, bool asks, const QString& pcProxy) {
            return QStringList{main.isEmpty()                     ? QStringLiteral("Failed to obtain RTC for KVEX.")
                               : main.contains(QLatin1String("(RTC)")) ? "Found main chassis IP for KVEX: " + main
                                                                     : QStringLiteral("This design does not have an RTC"),
                               QStringLiteral("Is this design configured to use a Proxy on PC: ") + (asks ? "true" : "false"),
                               "Getting Pc Proxy value: " + pcProxy,
                               "The configured PC Proxy IP is: " + pcProxy};
        };
        // The design asks for the PC proxy, but no address is set and the main chassis is no RTC.
        // Neither route exists, so the amplifier gets the Null Interface instead of none at all,
        // and callers need no null check.
        QTest::newRow("no route")
            << noRtc << "" << true << "Null Interface" << "" << "none" << noRoute << false
            << conditions(noRtc, true, "") + QStringList{"Condition B and Condition H", noProxyWarning,
                                                         "Decided on Proxy Address: "};
        QTest::newRow("no main chassis, no route")
            << "" << "" << false << "Null Interface" << "" << "none" << noRoute << false
            << conditions("", false, "") + QStringList{"Condition B and Condition H", noProxyWarning,
                                                       "Decided on Proxy Address: "};
        // Asking for the PC proxy is only a preference. With no address for it, the decision falls
        // back to the main chassis at 10.0.0.5.
        QTest::newRow("RTC only")
            << rtc << "" << true << "TcpClient Interface" << "10.0.0.5" << "rtc" << rtcInfo << false
            << conditions(rtc, true, "") + QStringList{"Condition D and Condition E", "Decided on Proxy Address: 10.0.0.5"};
        // The same the other way round: the design does not ask for the PC proxy, but it is the
        // only route there is, so it is used and its monitor starts.
        QTest::newRow("PC proxy only")
            << noRtc << "10.0.0.7" << false << "TcpClient Interface" << "10.0.0.7" << "vld" << vldInfo << true
            << conditions(noRtc, false, "10.0.0.7")
                   + QStringList{"Condition A, Condition C, and Condition G", "Decided on Proxy Address: 10.0.0.7"};
        QTest::newRow("both, design asks PC")
            << rtc << "10.0.0.7" << true << "TcpClient Interface" << "10.0.0.7" << "vld" << vldInfo << true
            << conditions(rtc, true, "10.0.0.7")
                   + QStringList{"Condition A, Condition C, and Condition G", "Decided on Proxy Address: 10.0.0.7"};
        QTest::newRow("both, design does not ask")
            << rtc << "10.0.0.7" << false << "TcpClient Interface" << "10.0.0.5" << "rtc" << rtcInfo << false
            << conditions(rtc, false, "10.0.0.7") + QStringList{"Condition F", "Decided on Proxy Address: 10.0.0.5"};
    }

    // Sets up the three inputs of the decision, checks the static answers first, then lets
    // configureInterface decide and compares the log, the interface and the stored keys. All
    // inputs must be in place before configureInterface, since that is where they are read.
    void proxyDecision()
    {
        QFETCH(QString, main);
        QFETCH(QString, pcProxy);
        QFETCH(bool, designAsks);
        QFETCH(QString, transport);
        QFETCH(QString, address);
        QFETCH(QString, proxyType);
        QFETCH(QString, proxyInfo);
        QFETCH(bool, monitor);
        QFETCH(QStringList, log);

        HRoot root;
        HChassis* amp = device({ "title=KVEX330", "deviceType=KVEX330", "ipAddress=127.0.0.9" });
        if (!main.isEmpty()) {
            HChassis* mainChassis = device({ "title=" + main, "ipAddress=10.0.0.5" });
            root.addNode(mainChassis);
            amp->setMainChassis(mainChassis);
        }
        root.addNode(amp);
        amp->setIsKvexUsePcProxy(designAsks);
        amp->setPcProxyIp(pcProxy);
        QVERIFY(amp->isKvexChassis());
        // The KVEX Proxy dialog shows what going online decides, before it has, whatever another design left.
        USettings::proxyStore()->setValue("proxyType", "other");
        QCOMPARE(HChassis::proxyType(&root), proxyType);
        QCOMPARE(HChassis::proxyInfo(&root), proxyInfo);

        // Two of the lines are warnings.
        for (const char* warning : { "Failed to obtain RTC for KVEX.",
                                     "Warning: There is no Proxy configured for the KVEX to communicate with." }) {
            // Announced only for rows whose log contains the text, because an announced message
            // that never comes fails the test. A plain string, unlike a pattern, has to match the
            // whole message.
            if (log.contains(QLatin1String(warning)))
                QTest::ignoreMessage(QtWarningMsg, warning);
        }
        {
            // The capture lives only in this block, so the comparison covers what
            // configureInterface logs and nothing from the checks around it.
            LogCapture capture;
            amp->configureInterface();
            // Joined, so that a failure shows every line.
            QCOMPARE(capture.lines().join(QLatin1Char('\n')), log.join(QLatin1Char('\n')));
        }
        IInterface* made = amp->getInterface();
        QVERIFY(made);
        QCOMPARE(made->getInterfaceName(), transport);
        QCOMPARE(made->getAddressString(), address);
        QCOMPARE(amp->getProtocol()->getInterface(), made);
        // The monitor runs exactly when the PC proxy was chosen, as only that address is polled
        // for changes; the RTC address belongs to the design.
        QCOMPARE(amp->isProxyMonitorActive(), monitor);
        QCOMPARE(amp->isUsingPcProxy(), monitor);

        auto store = USettings::proxyStore();
        // The decision is also saved, with the same type and text that the static functions gave
        // before, so the "other" stored above must have been overwritten.
        QCOMPARE(store->value("isDesignHasKvex").toBool(), true);
        QCOMPARE(store->value("proxyType").toString(), proxyType);
        QCOMPARE(store->value("proxyInfo").toString(), proxyInfo);

        // Going online or offline holds the processor meter requests back.
        amp->setOnline(true);
        QVERIFY(made->meterRequestsBlocked);
        // The Null Interface can be called like any other, but opening it reports failure.
        if (transport == "Null Interface")
            QVERIFY(!made->open());
    }

    // The lower-case title alone, with no device type, is enough to be treated as an amplifier,
    // although platformFromDeviceType shows that device types are case-sensitive. With no main
    // chassis and no proxy address, the outcome is the Null Interface.
    void amplifierWithoutMainChassis()
    {
        HRoot root;
        HChassis* amp = device({ "title=kvex660", "ipAddress=127.0.0.9" });
        root.addNode(amp);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to obtain RTC for KVEX."));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no Proxy configured"));
        amp->configureInterface();
        QCOMPARE(amp->getInterface()->getInterfaceName(), QStringLiteral("Null Interface"));
    }

    // Follows the monitor through its life: started by the decision, following a changed address,
    // and stopped when the chassis leaves the tree. The timeout slot is called directly, so the
    // test does not depend on the timer's interval.
    void proxyMonitor()
    {
        HRoot root;
        HChassis* amp = device({ "title=KVEX990", "ipAddress=127.0.0.9" });
        root.addNode(amp);
        // The address has to be set before configureInterface. Without it there would be no route
        // at all, and no monitor to test.
        amp->setPcProxyIp("10.0.0.7");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Failed to obtain RTC for KVEX."));
        amp->configureInterface();
        QVERIFY(amp->isProxyMonitorActive());

        {
            LogCapture capture;
            // Nothing stored: the address stays.
            amp->onPcProxyIpMonitorTimeout();
            QCOMPARE(amp->getInterface()->getAddressString(), QStringLiteral("10.0.0.7"));

            // The monitor reads the new address from the full-screen store, not from the proxy
            // store where the decision keeps its result.
            USettings::fullScreenStore()->setValue("kvexIp", "10.0.0.8");
            amp->onPcProxyIpMonitorTimeout();
            // The address is changed on the interface the chassis already has, so the protocol's
            // link to it stays valid.
            QCOMPARE(amp->getInterface()->getAddressString(), QStringLiteral("10.0.0.8"));
            // Only the change is logged, as the decision logs: the text, then the addresses.
            QCOMPARE(capture.lines().join(QLatin1Char('\n')),
                     QStringLiteral("Proxy IP Changed from 10.0.0.7 to 10.0.0.8"));
        }

        // Taken out of the tree, the chassis stops its monitor and its link.
        QVERIFY(root.removeEmptyNodes());
        // The amplifier has no blocks, so it counts as empty and is taken out. It is kept as a
        // detached node, not deleted, which is why amp can still be used below.
        QCOMPARE(root.getDetachedCount(), 1);
        QVERIFY(!amp->isProxyMonitorActive());
        // A timeout that comes after the removal must do nothing and must not start the monitor
        // again.
        amp->onPcProxyIpMonitorTimeout();
        QVERIFY(!amp->isProxyMonitorActive());
    }

    // A design without an amplifier writes that it has none, whatever ran before, and logs it; the proxy
    // address stays once a design with an amplifier has run (for the next such design), and goes otherwise (it
    // is only what this design's file seeded). A processor configured before its design's amplifier writes and
    // logs nothing.
    void processorProxyKeys_data()
    {
        QTest::addColumn<bool>("flagBefore");       // isDesignHasKvex: the design before had an amplifier
        QTest::addColumn<QVariant>("keptBefore");   // isKvexIpKept, or none
        QTest::addColumn<bool>("designHasAmplifier");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("addressKept");
        QTest::newRow("no amplifier anywhere") << false << QVariant() << false << true << false;
        QTest::newRow("after a design with an amplifier") << true << QVariant() << false << true << true;
        QTest::newRow("a second design without one after it") << false << QVariant(true) << false << true << true;
        // Here the address stays for a different reason: the processor sees that an amplifier is
        // still to come and leaves every key alone.
        QTest::newRow("amplifier later in the design") << false << QVariant() << true << false << true;
    }

    void processorProxyKeys()
    {
        QFETCH(bool, flagBefore);
        QFETCH(QVariant, keptBefore);
        QFETCH(bool, designHasAmplifier);
        QFETCH(bool, written);
        QFETCH(bool, addressKept);
        {
            // The block lets go of this store before the processor is configured, and the results
            // are read through a new one further down.
            auto store = USettings::proxyStore();
            store->setValue("isDesignHasKvex", flagBefore);
            // The key is written only if the row has a value for it, so that a missing key is
            // tried as such and not as false.
            if (keptBefore.isValid())
                store->setValue("isKvexIpKept", keptBefore);
            store->setValue("kvexIp", "10.0.0.7");
            store->setValue("isKvexIpSet", true);
        }
        HRoot root;
        HChassis* processor = device({ "title=QDX-20 (Main)", "ipAddress=127.0.0.1" });
        root.addNode(processor);
        if (designHasAmplifier)
            root.addNode(device({ "title=KVEX330", "deviceType=KVEX330" }));
        // The KVEX Proxy dialog shows that a design without an amplifier, or no design, does not use the line.
        QCOMPARE(HChassis::proxyInfo(nullptr), QStringLiteral("This design does not use KVEX."));
        // Both static functions accept a null root, meaning no design is open, and answer as for a
        // design without an amplifier.
        QCOMPARE(HChassis::proxyType(nullptr), QStringLiteral("rtc"));
        if (!designHasAmplifier) {
            QCOMPARE(HChassis::proxyInfo(&root), QStringLiteral("This design does not use KVEX."));
            QCOMPARE(HChassis::proxyType(&root), QStringLiteral("rtc"));
        }
        {
            LogCapture capture;
            processor->configureInterface();
            // A design without an amplifier says so, and in which settings store.
            const QStringList expected = written ? QStringList({ "No KVEX Chassis, so no Condition set.",
                                                                 "Settings namespace: VeltraneRemote" })
                                                 : QStringList();
            QCOMPARE(capture.lines().join(QLatin1Char('\n')), expected.join(QLatin1Char('\n')));
        }

        auto store = USettings::proxyStore();
        QCOMPARE(store->value("kvexIp").toString(), addressKept ? QStringLiteral("10.0.0.7") : QString());
        QCOMPARE(store->value("isKvexIpSet").toBool(), addressKept);
        // Asks whether the key exists at all, since an empty value could not tell a key that was
        // written from one that was left alone.
        QCOMPARE(store->contains("proxyType"), written);
        if (written) {
            QCOMPARE(store->value("proxyType").toString(), QStringLiteral("rtc"));
            QCOMPARE(store->value("proxyInfo").toString(), QStringLiteral("This design does not use KVEX."));
            QCOMPARE(store->value("isDesignHasKvex").toBool(), false);
            // What is stored for the next design is the same choice that was just made for the
            // address, which is how it lasts over several designs in a row.
            QCOMPARE(store->value("isKvexIpKept").toBool(), addressKept);
        } else {
            QCOMPARE(store->value("isDesignHasKvex").toBool(), flagBefore);
        }
    }

    void modelWiring()
    {
        MModel model;
        HRoot root;
        // A file that does not exist makes loadModel return false and leaves the root empty; the
        // same root is then used for the rest of the test.
        QVERIFY(!root.loadModel(VlrTest::homeFolder() + "/missing.vlp", &model));
        QCOMPARE(root.getCount(), 0);

        HChassis* chassis = attachedDevice(root, { "title=QDX-20", "ipAddress=127.0.0.1" }, false);
        root.connect(&model); // no transport yet: nothing to wire
        // This gives the chassis its transport, so the connect calls that follow have something to
        // wire, unlike the one before.
        chassis->configureInterface();
        root.connect(&model);
        root.connect(&model);
        // Wired exactly once, however often the design is connected.
        IInterface* transport = chassis->getInterface();
        QVERIFY(QObject::disconnect(transport, &IInterface::interfaceStateChanged, &model,
                                    &MModel::interfaceStatusChanged));
        QVERIFY(!QObject::disconnect(transport, &IInterface::interfaceStateChanged, &model,
                                     &MModel::interfaceStatusChanged));
    }

    // Checks how nodes are found in the tree: by dashboard membership, by heading and number, and
    // by identity when a design is read again.
    void chassisLists()
    {
        HRoot root;
        HChassis* main = device({ "title=QDX-20 (Main)", "nodeID=3" });
        HChassis* speaker = device({ "title=VRA60" }, HChassis::LoudspeakerType);
        root.addNode(main);
        root.addNode(speaker);
        auto* gain = new HBlock;
        // The block has the same nodeID as its chassis on purpose. Numbers are unique only within
        // a heading, so findNode needs both: 3 under "Chassis" is the main chassis, 3 under the
        // blocks heading is the gain.
        applyProperties(gain, { "title=Gain", "nodeID=3" });
        main->addNode(gain);

        QList<HNode*> list;
        QVERIFY(root.getNodeListForHealthDashBoard(&list));
        QCOMPARE(list, (QList<HNode*>{ speaker }));
        // Asked of a single processor instead of the root, the search finds no dashboard node and
        // returns false.
        QVERIFY(!main->getNodeListForHealthDashBoard(&list));
        QCOMPARE(root.findNode(QStringLiteral("Chassis"), 3), main); // a chassis tests itself first
        QCOMPARE(root.findNode(HBlock::tr("Blocks"), 3), gain);

        // The same number is not enough to be the same node: the title has to match in full, and
        // "QDX-20" is not "QDX-20 (Main)" here, although modelCheck treats both as the same model.
        std::unique_ptr<HChassis> parsed(device({ "title=QDX-20", "nodeID=3" }));
        QCOMPARE(parsed->isNodeAlreadyPresent(&root), nullptr);
        std::unique_ptr<HChassis> reloaded(device({ "title=QDX-20 (Main)", "nodeID=3" }));
        QCOMPARE(reloaded->isNodeAlreadyPresent(&root), main);
        // The type number is part of the identity too. Title and nodeID still agree, but after
        // this change the reloaded chassis no longer matches.
        main->setTypeNum("1");
        QCOMPARE(reloaded->isNodeAlreadyPresent(&root), nullptr);
    }
};

// The include after this line is needed because the Q_OBJECT class is declared in a .cpp file: its
// generated code has to be compiled here, or the program does not link.
VLR_TEST_MAIN(TestHardwareChassis)
#include "tst_hardware_chassis.moc"
