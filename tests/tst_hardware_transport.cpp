// The transport and protocol bases: the null transport, the composite that
// counts a design's transports, and the two factories' choice by name.

#include "TestSupport.h"

#include "IComposite.h"
#include "IInterface.h"
#include "IInterfaceFactory.h"
#include "PProtocol.h"
#include "PProtocolFactory.h"

#include <QSignalSpy>
#include <memory>

namespace {

// A member whose open result and link state the test sets; records calls.
class FakeTransport : public IInterface
{
public:
    // The link state goes to the base class's flag and the open result stays here, so the two are
    // independent: the default fake opens successfully yet is offline.
    explicit FakeTransport(bool opens = true, bool online = false) : m_opens(opens) { setOnlineFlag(online); }
    ~FakeTransport() override
    {
        // The counter is optional, since fakes on the stack leave it null. It is not owned and
        // must outlive the fake, because this destructor writes through it.
        if (m_deaths)
            ++*m_deaths;
    }
    bool open() override
    {
        // Counted before the result is returned, so a refused open counts too.
        ++opened;
        return m_opens;
    }
    bool close() override
    {
        ++closed;
        return true;
    }
    void clearSubscriptions() override { ++cleared; }
    void countDeathsIn(int* deaths) { m_deaths = deaths; }

    int opened = 0;
    int closed = 0;
    int cleared = 0;

private:
    bool m_opens;
    int* m_deaths = nullptr;
};

} // namespace

// Each slot builds its own objects, so the tests share no state and need no order. A slot ending
// in _data supplies the rows for the slot of the same name.
class TestHardwareTransport : public QObject
{
    Q_OBJECT

private slots:
    void nullTransport()
    {
        IInterface transport;
        QVERIFY(!transport.getStatus());
        QCOMPARE(transport.getStatusLabel(), QStringLiteral("?"));
        QCOMPARE(transport.getConnectionState(), 0);
        QCOMPARE(transport.getInterfaceName(), QStringLiteral("Null Interface"));
        QCOMPARE(transport.getAddressString(), QString());
        QVERIFY(!transport.open());
        QVERIFY(!transport.close());
        // The length 8 counts each escaped quote and the carriage return as one character. A
        // result of 0 means nothing was written.
        QCOMPARE(transport.writeData("GA\"x\">1\r", 8, WaitForAck, "", 200), 0);
        QVERIFY(!transport.supportsSubscriptions());
        QCOMPARE(transport.getConnectTime(), 100);
        QVERIFY(!transport.meterRequestsBlocked);

        // The spy must be attached before sendStatus, which signals even though the state has not
        // changed.
        QSignalSpy state(&transport, &IInterface::interfaceStateChanged);
        transport.sendStatus();
        QCOMPARE(state.count(), 1);
        QCOMPARE(state.at(0).at(0).toBool(), false);
    }

    void compositeForwards()
    {
        // With no member to fail, open and close succeed, unlike those of the null transport.
        IComposite empty;
        QVERIFY(empty.open());
        QVERIFY(empty.close());
        QCOMPARE(empty.getCount(), 0);
        QCOMPARE(empty.getActiveCount(), 0);

        // Declared before the composite, the members are destroyed after it. They live on the
        // stack, so the composite must not delete them.
        FakeTransport first(true, true);
        FakeTransport failing(false);
        FakeTransport third(true, true);
        IComposite composite;
        composite.addInterface(&first);
        // Five calls leave three members: the repeated first and the null are dropped. Two of the
        // three are online.
        composite.addInterface(&first);
        composite.addInterface(nullptr);
        composite.addInterface(&failing);
        composite.addInterface(&third);
        QCOMPARE(composite.getCount(), 3);
        QCOMPARE(composite.getActiveCount(), 2);
        QVERIFY(!composite.open());
        QCOMPARE(third.opened, 1); // still opened after the second failed
        composite.clearSubscriptions();
        QCOMPARE(failing.cleared, 1);
        // Index 1 is the second distinct member, so order of adding is kept and the repeat took no
        // place. Index 3 is one past the end.
        QCOMPARE(composite.getInterface(1), &failing);
        QCOMPARE(composite.getInterface(-1), nullptr);
        QCOMPARE(composite.getInterface(3), nullptr);

        QSignalSpy firstState(&first, &IInterface::interfaceStateChanged);
        composite.sendStatus();
        QCOMPARE(firstState.count(), 1);
        QCOMPARE(firstState.at(0).at(0).toBool(), true);

        // With false the members are only forgotten, neither deleted nor closed.
        composite.clearInterfaces(false);
        QCOMPARE(composite.getCount(), 0);
        QCOMPARE(first.closed, 0);
    }

    void compositeDeletes()
    {
        int deaths = 0;
        IComposite composite;
        auto* kept = new FakeTransport;
        auto* dropped = new FakeTransport;
        kept->countDeathsIn(&deaths);
        dropped->countDeathsIn(&deaths);
        composite.addInterface(kept);
        composite.addInterface(dropped);
        // Never added, and on the stack, so it must not be deleted. Zero deaths shows that no real
        // member was removed in its place.
        FakeTransport stranger;
        composite.deleteInterface(&stranger);
        QCOMPARE(deaths, 0);
        // The member is deleted and also leaves the list; otherwise clearInterfaces(true) would
        // delete it a second time.
        composite.deleteInterface(dropped);
        QCOMPARE(deaths, 1);
        QCOMPARE(composite.getCount(), 1);
        composite.clearInterfaces(true);
        QCOMPARE(deaths, 2);
        QCOMPARE(composite.getCount(), 0);
    }

    void interfaceFactory_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("name");
        // Only the exact name selects UDP. Case and blanks count, and any other name here, even an
        // empty one, falls back to TCP.
        QTest::newRow("loudspeaker") << "VRA60" << "UDPClient Interface";
        QTest::newRow("lower case") << "vra60" << "TcpClient Interface";
        QTest::newRow("trailing blank") << "VRA60 " << "TcpClient Interface";
        QTest::newRow("amplifier proxy") << "KVEX" << "TcpClient Interface";
        QTest::newRow("processor") << "QDX" << "TcpClient Interface";
        QTest::newRow("empty") << "" << "TcpClient Interface";
    }

    void interfaceFactory()
    {
        QFETCH(QString, platform);
        QFETCH(QString, name);
        // The caller owns the result, which outlives the temporary factory.
        std::unique_ptr<IInterface> transport(IInterfaceFactory().getInterface(platform));
        QVERIFY(transport);
        QCOMPARE(transport->getInterfaceName(), name);
    }

    void protocolFactory_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("name");
        QTest::newRow("QDX") << "QDX" << "VLD";
        QTest::newRow("Veltrane") << "Veltrane" << "VLD";
        QTest::newRow("KVEX") << "KVEX" << "VLD";
        // Text may follow a known beginning, as here, but "xQDX" below finds nothing because QDX
        // is not at its start.
        QTest::newRow("TRV model") << "TRV-A4" << "VLD";
        QTest::newRow("KVE model") << "KVE212" << "VLD";
        QTest::newRow("VRA60") << "VRA60" << "VRA60";
        QTest::newRow("File") << "File" << "File";
        // "File" must match whole and in case, so neither "Files" nor "file" finds a protocol.
        QTest::newRow("Files") << "Files" << "";
        QTest::newRow("file") << "file" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("QDX later in the word") << "xQDX" << "";
        QTest::newRow("lower case") << "qdx" << "";
    }

    void protocolFactory()
    {
        QFETCH(QString, platform);
        QFETCH(QString, name);
        std::unique_ptr<PProtocol> protocol(PProtocolFactory().getProtocol(platform));
        // An empty expected name stands for a null result, so the test returns before the name is
        // read through the pointer.
        if (name.isEmpty()) {
            QVERIFY(!protocol);
            return;
        }
        QVERIFY(protocol);
        QCOMPARE(protocol->getProtocolName(), name);
    }

    void protocolBase()
    {
        PProtocol protocol;
        QCOMPARE(protocol.getProtocolName(), QStringLiteral("----"));
        QVERIFY(!protocol.getInterfaceStatus());
        QCOMPARE(protocol.getInterfaceAddress(), QString());
        protocol.disablePolling(); // no model: nothing happens
        QVERIFY(!protocol.send(static_cast<TTransform*>(nullptr)));
        QVERIFY(!protocol.readData("x", QString()));
        QVERIFY(!protocol.onOnlineStateChanged(true));

        FakeTransport up(true, true);
        protocol.setInterface(&up);
        QVERIFY(protocol.getInterfaceStatus());
        FakeTransport down;
        // The first transport is still online, so a false status can only come from the
        // replacement.
        protocol.setInterface(&down);
        QVERIFY(!protocol.getInterfaceStatus());
    }
};

VLR_TEST_MAIN(TestHardwareTransport)
#include "tst_hardware_transport.moc"
