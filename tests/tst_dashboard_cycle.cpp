// A dashboard record's query cycle against a loopback VRA60 array: the datagrams it sends, the rows it
// makes, its overall state, and that every cycle ends, whatever the array answers.
#include "TestSupport.h"

#include "DashboardRig.h"
#include "DeviceStatusInterfaceObject.h"
#include "TText.h"

#include <QElapsedTimer>

using namespace DashboardTest;

namespace {

constexpr int Patience = 15000;

const QList<QByteArray> HealthyCycle{
    "ARRAY\r",
    "STATUS 1 1\rSTATUS 1 0\rDRIVERFAULTS 1\rVERSION 1\rTEMPERATURE 1 1\rTEMPERATURE 1 2\rTEMPERATURE 1 3\r"
    "TEMPERATURE 1 4\r",
    "STATUS 2 1\rSTATUS 2 0\rDRIVERFAULTS 2\rTEMPERATURE 2 1\rTEMPERATURE 2 2\rTEMPERATURE 2 3\rTEMPERATURE 2 4\r",
    "STATUS 3 1\rSTATUS 3 0\rDRIVERFAULTS 3\rTEMPERATURE 3 1\rTEMPERATURE 3 2\rTEMPERATURE 3 3\rTEMPERATURE 3 4\r",
    "GBKSTG\rGINPUT\rAUDIOLEVEL\rGETSBST\rGETSBTIME\rGCP\r",
    "GDESC 1 5\r",
    "GDATA 1 5\r",
    "GDATA 2 5\r",
    "GDATA 3 5\r"};

const QStringList HealthyRows{"0 typeText Firmware Version = 1.56",
                              "1 typeIndicator Standby Status gray",
                              "2 typeText Auto-Standby = Disabled",
                              "3 typeText Currently Active Preset = Lecture",
                              "4 typeText Backup strategy Input Mode = FORCE",
                              "5 typeText Active Input Priority = Analog",
                              "6 typeIndicator Signal Presence green",
                              "8 typeIndicator Amplifier Clip gray",
                              "8 typeIndicator Amplifier Limit gray",
                              "9 typeText Module 1 Temperature = 45C / 113F",
                              "10 typeText Module 2 Temperature = 45C / 113F",
                              "11 typeText Module 3 Temperature = 45C / 113F",
                              "13 typeIndicator Fault green",
                              "15 typeIndicator Warning green",
                              "17 typeIndicator Driver Faults green"};

// Runs one cycle and waits for its end; false when it did not end in time.
bool runCycle(ArrayRig& rig, QSignalSpy*& spy)
{
    rig.record->fetchDataForInterfaceObject();
    spy = new QSignalSpy(rig.record, &DeviceStatusInterfaceObject::interfaceObjectDataReady);
    return spy->wait(Patience) || spy->count() > 0;
}

} // namespace

class TestDashboardCycle : public QObject
{
    Q_OBJECT

private slots:
    void healthyArray()
    {
        ArrayRig rig;
        QSignalSpy* spy = nullptr;
        QVERIFY(runCycle(rig, spy));
        QScopedPointer<QSignalSpy> owned(spy);
        QCOMPARE(rig.sim.datagrams, HealthyCycle);
        QCOMPARE(describeRows(rig.record), HealthyRows);
        QCOMPARE(rig.record->getDeviceStatus(), int(DeviceStatusInterfaceObject::Connected));
        QCOMPARE(rig.record->getModuleCount(), 3);
        QCOMPARE(spy->count(), 1);
        QCOMPARE(rig.protocol.pendingRequestCount(), 0);
    }

    void twoModulesAskModulesOneAndThree()
    {
        ArrayRig rig;
        rig.sim.moduleCount = "2";
        QSignalSpy* spy = nullptr;
        QVERIFY(runCycle(rig, spy));
        QScopedPointer<QSignalSpy> owned(spy);
        QCOMPARE(rig.sim.datagrams.mid(rig.sim.datagrams.size() - 2), (QList<QByteArray>{"GDATA 1 5\r", "GDATA 3 5\r"}));
        // Module 3's answer ("MDN2:MDC2") is checked as module 2: no preset fault.
        QCOMPARE(rig.record->getDeviceStatus(), int(DeviceStatusInterfaceObject::Connected));
    }

    void arrayAnswers_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("rowsPresent");
        QTest::addColumn<QStringList>("rowsAbsent");
        QTest::newRow("older firmware") << "firmware" << "1.55" << int(DeviceStatusInterfaceObject::Connected)
                                        << QStringList{"0 typeWarning Firmware Version = 1.55 [: Firmaware update recommended]"}
                                        << QStringList{"4 typeText Backup strategy Input Mode = FORCE"};
        QTest::newRow("firmware not a number")
            << "firmware" << "beta" << int(DeviceStatusInterfaceObject::Connected)
            << QStringList{"0 typeWarning Firmware Version = beta [: Firmaware update recommended]"} << QStringList{};
        // Words a double parser takes, but no version number: they read as 0 too.
        for (const char* word : {"nan", "NaN", "inf", "-inf", "infinity"}) {
            QTest::addRow("firmware %s", word)
                << "firmware" << QString(word) << int(DeviceStatusInterfaceObject::Connected)
                << QStringList{QStringLiteral("0 typeWarning Firmware Version = %1 [: Firmaware update recommended]")
                                   .arg(word)}
                << QStringList{"0 typeText Firmware Version = " + QString(word)};
        }
        QTest::newRow("clip") << "audioLevel" << "18" << int(DeviceStatusInterfaceObject::WarningDetected)
                              << QStringList{"8 typeIndicator Amplifier Clip red", "13 typeIndicator Fault green"}
                              << QStringList{};
        QTest::newRow("standby") << "standby" << "1" << int(DeviceStatusInterfaceObject::Standby)
                                 << QStringList{"1 typeIndicator Standby Status yellow"} << QStringList{};
        QTest::newRow("module fault") << "fault2" << "1105" << int(DeviceStatusInterfaceObject::FaultDetected)
                                      << QStringList{"13 typeError Fault at Module: 2 red [1105: Bad amp board "
                                                     "connection (internal flat cable)]"}
                                      << QStringList{"13 typeIndicator Fault green"};
        QTest::newRow("unknown fault code")
            << "fault1" << "1999" << int(DeviceStatusInterfaceObject::FaultDetected)
            << QStringList{"13 typeError Fault at Module: 1 red [API Invalid response 1999: Please connect to Veltrane "
                           "Designer for more info]"}
            << QStringList{};
        QTest::newRow("warm module") << "temperature1" << "90" << int(DeviceStatusInterfaceObject::WarningDetected)
                                     << QStringList{"9 typeText Module 1 Temperature = 90C / 194F",
                                                    "16 typeError Warning at Module: 1 yellow [20: Temperature Warning "
                                                    "(80-95 degree Celsius)]",
                                                    "13 typeIndicator Fault green"}
                                     << QStringList{"15 typeIndicator Warning green"};
        QTest::newRow("hot module") << "temperature3" << "96" << int(DeviceStatusInterfaceObject::FaultDetected)
                                    << QStringList{"14 typeError Fault at Module: 3 red [1104: Temperature Fault (over "
                                                   "95 degree Celsius)]"}
                                    << QStringList{"13 typeIndicator Fault green"};
        QTest::newRow("driver fault") << "driver3" << "0x00000010" << int(DeviceStatusInterfaceObject::Connected)
                                      << QStringList{"17 typeIndicator Driver Fault at Module: 3 red"}
                                      << QStringList{"17 typeIndicator Driver Faults green"};
        QTest::newRow("wrong beam preset") << "gdata1" << "MDN2:MDC3:" << int(DeviceStatusInterfaceObject::FaultDetected)
                                           << QStringList{"13 typeError Fault red [1201: Beam Preset Error]"}
                                           << QStringList{"13 typeIndicator Fault green"};
    }

    void arrayAnswers()
    {
        QFETCH(QString, setting);
        QFETCH(QString, value);
        QFETCH(int, status);
        QFETCH(QStringList, rowsPresent);
        QFETCH(QStringList, rowsAbsent);
        ArrayRig rig;
        if (setting == "firmware")
            rig.sim.firmware = value;
        else if (setting == "audioLevel")
            rig.sim.audioLevel = value;
        else if (setting == "standby")
            rig.sim.standby = value;
        else if (setting.startsWith("fault"))
            rig.sim.faultCode[setting.right(1).toInt() - 1] = value;
        else if (setting.startsWith("temperature"))
            rig.sim.temperatures[setting.right(1).toInt() - 1][2] = value;
        else if (setting.startsWith("driver"))
            rig.sim.driverFaults[setting.right(1).toInt() - 1] = value;
        else if (setting.startsWith("gdata"))
            rig.sim.presetData.insert(setting.right(1), value);
        QSignalSpy* spy = nullptr;
        QVERIFY(runCycle(rig, spy));
        QScopedPointer<QSignalSpy> owned(spy);
        const QStringList rows = describeRows(rig.record);
        for (const QString& row : rowsPresent)
            QVERIFY2(rows.contains(row), qPrintable(row + "\nnot in\n" + rows.join('\n')));
        for (const QString& row : rowsAbsent)
            QVERIFY2(!rows.contains(row), qPrintable(row));
        QCOMPARE(rig.record->getDeviceStatus(), status);
        // An update asked for means the older device-level list went out.
        if (rowsPresent.first().endsWith("[: Firmaware update recommended]"))
            QCOMPARE(rig.sim.datagrams.at(4), QByteArray("QINMODE\rAUDIOLEVEL\rGETSBST\rGETSBTIME\rGCP\r"));
    }

    void everyCycleEnds_data()
    {
        QTest::addColumn<QString>("moduleCount");
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("faultKeyword");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("modules");
        using F = Vra60Simulator::Fault;
        QTest::newRow("silent array") << "3" << int(F::Silent) << "" << int(DeviceStatusInterfaceObject::DeviceUnreachable) << 0;
        QTest::newRow("ARRAY alone") << "" << int(F::None) << "" << int(DeviceStatusInterfaceObject::UnknownStatus) << 0;
        QTest::newRow("ARRAY 0") << "0" << int(F::None) << "" << int(DeviceStatusInterfaceObject::UnknownStatus) << 0;
        QTest::newRow("ARRAY x") << "x" << int(F::None) << "" << int(DeviceStatusInterfaceObject::UnknownStatus) << 0;
        // Four modules reported: modules 1 to 3 are asked; their presets name four, so the count mismatches.
        QTest::newRow("ARRAY 4") << "4" << int(F::None) << "" << int(DeviceStatusInterfaceObject::FaultDetected) << 3;
        QTest::newRow("refused count") << "3" << int(F::Nack) << "ARRAY" << int(DeviceStatusInterfaceObject::UnknownStatus) << 0;
        QTest::newRow("device batch silent") << "3" << int(F::Silent) << "GBKSTG"
                                             << int(DeviceStatusInterfaceObject::RestartRequired) << 3;
        QTest::newRow("module batch silent") << "1" << int(F::Silent) << "STATUS"
                                             << int(DeviceStatusInterfaceObject::DeviceUnreachable) << 1;
        QTest::newRow("garbage preset data") << "1" << int(F::Garbage) << "GDATA"
                                             << int(DeviceStatusInterfaceObject::Connected) << 1;
    }

    void everyCycleEnds()
    {
        QFETCH(QString, moduleCount);
        QFETCH(int, fault);
        QFETCH(QString, faultKeyword);
        QFETCH(int, status);
        QFETCH(int, modules);
        ArrayRig rig;
        rig.sim.moduleCount = moduleCount;
        if (fault != int(Vra60Simulator::Fault::None))
            rig.sim.setFault(Vra60Simulator::Fault(fault), faultKeyword);
        // A silent array's query ends only by its time-out.
        if (fault == int(Vra60Simulator::Fault::Silent))
            rig.timeout.release();
        QSignalSpy* spy = nullptr;
        QVERIFY(runCycle(rig, spy));
        QScopedPointer<QSignalSpy> owned(spy);
        QCOMPARE(rig.record->getDeviceStatus(), status);
        QCOMPARE(rig.record->getModuleCount(), modules);
        QCOMPARE(spy->count(), 1);
    }

    void offlineArrayIsUnreachable_data()
    {
        QTest::addColumn<bool>("withTransport");
        QTest::newRow("socket closed") << true;
        QTest::newRow("no transport") << false;
    }

    void offlineArrayIsUnreachable()
    {
        QFETCH(bool, withTransport);
        ArrayRig rig(QStringLiteral("Array 1"), false);
        if (!withTransport)
            rig.protocol.setInterface(nullptr);
        QSignalSpy* spy = nullptr;
        QVERIFY(runCycle(rig, spy));
        QScopedPointer<QSignalSpy> owned(spy);
        QCOMPARE(rig.record->getDeviceStatus(), int(DeviceStatusInterfaceObject::DeviceUnreachable));
        QVERIFY(rig.sim.datagrams.isEmpty());
        QCOMPARE(rig.protocol.pendingRequestCount(), 0);
    }

    // Going offline (or any other close of the array's link) while queries are out: each is answered as
    // unsendable, so the cycle ends rather than leaving the array "Connecting" for good.
    void closingTheLinkEndsTheCycle_data()
    {
        QTest::addColumn<QString>("keyword"); // the query out, unanswered, when the link closes
        QTest::addColumn<int>("pending");     // queries out at that moment
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("modules");
        QTest::newRow("module count") << "ARRAY" << 1 << int(DeviceStatusInterfaceObject::DeviceUnreachable) << 0;
        // The array answered its count, but the queries after it never reached it: the link is gone, so it
        // reads as unreachable, not as an array to restart (a silent array on an open link still does).
        QTest::newRow("module batches") << "STATUS" << 22 << int(DeviceStatusInterfaceObject::DeviceUnreachable) << 3;
        QTest::newRow("device batch") << "GBKSTG" << 6 << int(DeviceStatusInterfaceObject::DeviceUnreachable) << 3;
        QTest::newRow("preset description") << "GDESC" << 4 << int(DeviceStatusInterfaceObject::DeviceUnreachable)
                                            << 3;
    }

    void closingTheLinkEndsTheCycle()
    {
        QFETCH(QString, keyword);
        QFETCH(int, pending);
        QFETCH(int, status);
        QFETCH(int, modules);
        ArrayRig rig;
        rig.sim.setFault(Vra60Simulator::Fault::Silent, keyword);
        int pendingAtClose = -1;
        int statusAtClose = -1;
        int datagramsAtClose = -1;
        QObject::connect(&rig.sim, &Vra60Simulator::datagramReceived, &rig.sim, [&](const QByteArray& datagram) {
            if (datagramsAtClose >= 0 || !datagram.startsWith(keyword.toUtf8()))
                return;
            pendingAtClose = rig.protocol.pendingRequestCount();
            datagramsAtClose = rig.sim.datagrams.size();
            rig.client.close();
            statusAtClose = rig.record->getDeviceStatus();
        });
        QSignalSpy* spy = nullptr;
        QVERIFY(runCycle(rig, spy));
        QScopedPointer<QSignalSpy> owned(spy);
        QCOMPARE(pendingAtClose, pending);
        // The answers come from the event loop, not from inside close().
        QCOMPARE(statusAtClose, int(DeviceStatusInterfaceObject::Connecting));
        QCOMPARE(rig.record->getDeviceStatus(), status);
        QCOMPARE(rig.record->getModuleCount(), modules);
        QCOMPARE(spy->count(), 1);
        QCOMPARE(rig.protocol.pendingRequestCount(), 0);
        QCOMPARE(rig.sim.datagrams.size(), datagramsAtClose);
    }

    // The protocol's side of it: whatever its transport drops, by closing or by being replaced, is answered
    // "Timeout occoured" with the network-error marker, later; the link then serves new queries as before.
    void transportGoneAnswersQueriesStillOut_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("link closed") << "closed";
        QTest::newRow("transport replaced") << "replaced";
        QTest::newRow("transport taken away") << "removed";
    }

    void transportGoneAnswersQueriesStillOut()
    {
        QFETCH(QString, how);
        ArrayRig rig;
        rig.sim.setFault(Vra60Simulator::Fault::Silent);
        TText count;
        count.setRequestType(1);
        TText standby;
        standby.setRequestType(6);
        TText preset;
        preset.setRequestType(8);
        const QList<TText*> texts{&count, &standby, &preset};
        QList<QSharedPointer<QSignalSpy>> answered;
        for (TText* text : texts)
            answered << QSharedPointer<QSignalSpy>::create(text, &TTransform::replyValueReady);
        rig.protocol.send(&count);
        rig.protocol.send(QList<TTransform*>{&standby, &preset});
        QCOMPARE(rig.protocol.pendingRequestCount(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.sim.datagrams.isEmpty(), Patience);

        IUDPClient other;
        if (how == "replaced")
            rig.protocol.setInterface(&other);
        else if (how == "removed")
            rig.protocol.setInterface(nullptr);
        else
            QVERIFY(rig.client.close());
        QCOMPARE(rig.protocol.pendingRequestCount(), 0);
        for (const auto& spy : std::as_const(answered))
            QCOMPARE(spy->count(), 0);
        for (int i = 0; i < texts.size(); ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(answered.at(i)->count(), 1, Patience);
            QString reply;
            texts.at(i)->getReplyData(reply);
            QCOMPARE(reply, QString("Timeout occoured"));
            QCOMPARE(texts.at(i)->getErrorText(), QString("IDS_NETWORK_ERROR"));
        }

        // Back on the array's own link, open again: a new query is answered by the array.
        rig.sim.clearFaults();
        rig.protocol.setInterface(&rig.client);
        rig.client.open();
        TText again;
        again.setRequestType(1);
        QSignalSpy againAnswered(&again, &TTransform::replyValueReady);
        rig.protocol.send(&again);
        QVERIFY(againAnswered.wait(Patience));
        QString reply;
        again.getReplyData(reply);
        QCOMPARE(reply, QString("ARRAY 3"));
        QCOMPARE(again.getErrorText(), QString());
        QCOMPARE(againAnswered.count(), 1);
    }

    // The program's own time-out: a silent array is asked again each time a send has waited 200 ms, four sends
    // in all, and then the query is answered as unreachable. Only the least time is checked: a loaded machine
    // may take longer, never less.
    void silentArrayIsAskedAgainAfterEachTimeout()
    {
        ArrayRig rig;
        rig.timeout.release();
        rig.sim.setFault(Vra60Simulator::Fault::Silent);
        TText count;
        count.setRequestType(1);
        QSignalSpy answered(&count, &TTransform::replyValueReady);
        QElapsedTimer sinceSent;
        sinceSent.start();
        rig.protocol.send(&count);
        QVERIFY(answered.wait(Patience));
        const qint64 answeredAfter = sinceSent.elapsed();
        QString reply;
        count.getReplyData(reply);
        QCOMPARE(reply, QString("Timeout occoured"));
        QCOMPARE(count.getErrorText(), QString("IDS_NETWORK_ERROR"));
        QCOMPARE(rig.sim.datagrams, QList<QByteArray>(IUDPClientThread::MaxSends, "ARRAY\r"));
        // Each send waited its whole time-out (Qt's coarse timers may fire up to 5 % early).
        QVERIFY2(answeredAfter >= IUDPClientThread::MaxSends * (200 - 200 / 20),
                 qPrintable(QString::number(answeredAfter)));
    }

    // With no transport at all (before the chassis made one, or once it let it go) a batch is answered as
    // unsendable, as a single query is.
    void batchWithoutTransportIsAnsweredUnsendable()
    {
        PVRA60Protocol protocol;
        TText standby;
        standby.setRequestType(6);
        TText preset;
        preset.setRequestType(8);
        QSignalSpy standbyAnswered(&standby, &TTransform::replyValueReady);
        QSignalSpy presetAnswered(&preset, &TTransform::replyValueReady);
        QVERIFY(!protocol.send(QList<TTransform*>{&standby, &preset}));
        QCOMPARE(standbyAnswered.count() + presetAnswered.count(), 0); // from the event loop, not from send
        QTRY_COMPARE_WITH_TIMEOUT(standbyAnswered.count(), 1, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(presetAnswered.count(), 1, Patience);
        for (TText* text : {&standby, &preset}) {
            QString reply;
            text->getReplyData(reply);
            QCOMPARE(reply, QString("Timeout occoured"));
            QCOMPARE(text->getErrorText(), QString("IDS_NETWORK_ERROR"));
        }
        QCOMPARE(protocol.pendingRequestCount(), 0);
    }

    void reboot_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("acknowledged") << false;
        QTest::newRow("refused") << true;
    }

    void reboot()
    {
        QFETCH(bool, refused);
        ArrayRig rig;
        if (refused)
            rig.sim.setFault(Vra60Simulator::Fault::Nack, "REBOOT");
        QSignalSpy rebooted(rig.record, &DeviceStatusInterfaceObject::deviceRebooted);
        QSignalSpy ended(rig.record, &DeviceStatusInterfaceObject::interfaceObjectDataReady);
        rig.record->rebootDevice();
        QVERIFY(rebooted.wait(Patience));
        QCOMPARE(rebooted.count(), 1);
        QCOMPARE(rebooted.first().first().toBool(), !refused);
        QCOMPARE(rig.sim.datagrams, QList<QByteArray>{"REBOOT\r"});
        QCOMPARE(ended.count(), 0);
    }

    // Closing the dashboard while one of the record's single queries is out: the array's answer, which comes
    // after the close (the first send is answered "busy", so the link asks again; the second is answered),
    // drives nothing.
    void closingDuringASingleQueryDropsItsLateAnswer_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("queriesFromClose"); // every query the array sees from the one at the close on
        QTest::newRow("module count") << "ARRAY" << QStringList{"ARRAY", "ARRAY"};
        QTest::newRow("preset description")
            << "GDESC" << QStringList{"GDESC 1 5", "GDESC 1 5", "GDATA 1 5", "GDATA 2 5", "GDATA 3 5"};
    }

    void closingDuringASingleQueryDropsItsLateAnswer()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, queriesFromClose);
        ArrayRig rig;
        rig.sim.setFault(Vra60Simulator::Fault::NackBusy, keyword, 1);
        QSignalSpy ended(rig.record, &DeviceStatusInterfaceObject::interfaceObjectDataReady);
        int queriesBeforeClose = -1;
        QObject::connect(&rig.sim, &Vra60Simulator::datagramReceived, &rig.sim, [&](const QByteArray& datagram) {
            if (queriesBeforeClose < 0 && datagram.startsWith(keyword.toUtf8())) {
                queriesBeforeClose = rig.sim.queries().size() - 1;
                rig.record->cleanInterfaceObject();
            }
        });
        rig.record->fetchDataForInterfaceObject();
        QTRY_VERIFY_WITH_TIMEOUT(queriesBeforeClose >= 0, Patience);
        // The link stays open: the query is sent again and answered, and the answer is taken off the protocol.
        QTRY_VERIFY_WITH_TIMEOUT(rig.sim.queries().size() >= queriesBeforeClose + queriesFromClose.size() &&
                                     rig.protocol.pendingRequestCount() == 0,
                                 Patience);
        QTest::qWait(100);
        QCOMPARE(rig.sim.queries().mid(queriesBeforeClose), queriesFromClose);
        QCOMPARE(ended.count(), 0);
        QCOMPARE(rig.record->getModuleCount(), 0);
        QVERIFY2(rig.record->getSortedDisplayItemList().isEmpty(), qPrintable(describeRows(rig.record).join('\n')));
        QCOMPARE(rig.record->getDeviceStatus(), int(DeviceStatusInterfaceObject::Connecting));
    }

    void closingMidCycleDropsLateAnswers()
    {
        ArrayRig rig;
        QSignalSpy ended(rig.record, &DeviceStatusInterfaceObject::interfaceObjectDataReady);
        // The dashboard closes while the module batches are out: as the first reaches the array, unanswered.
        // (Closed once the test had seen it, a loaded machine could have run the cycle on past them.)
        bool closed = false;
        QObject::connect(&rig.sim, &Vra60Simulator::datagramReceived, &rig.sim, [&](const QByteArray& datagram) {
            if (!closed && datagram.startsWith("STATUS")) {
                closed = true;
                rig.record->cleanInterfaceObject();
            }
        });
        rig.record->fetchDataForInterfaceObject();
        QTRY_VERIFY_WITH_TIMEOUT(closed, Patience);
        // Every late answer was taken and dropped: had one driven the record, the device batch would be pending.
        QTRY_VERIFY_WITH_TIMEOUT(rig.sim.datagrams.size() >= 4 && rig.protocol.pendingRequestCount() == 0, Patience);
        // The module count and the three module batches, each once: the rig holds the reply wait, so no answer a
        // loaded machine reads late is asked for again, and nothing was asked after them.
        QCOMPARE(rig.sim.datagrams, HealthyCycle.mid(0, 4));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(ended.count(), 0);
        QCOMPARE(rig.record->getModuleCount(), 0);
        QVERIFY(rig.record->getSortedDisplayItemList().isEmpty());
    }
};

VLR_TEST_MAIN(TestDashboardCycle)
#include "tst_dashboard_cycle.moc"
