#pragma once

#include "seriallogic.h"
#include "simulatedinstrument.h"

#include <QEventLoop>
#include <QMetaMethod>
#include <QMetaType>
#include <QSerialPort>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

// One operation on the link, so that a table of cases can name what each row does.
using LinkCall = std::function<void(SerialLogic &)>;
Q_DECLARE_METATYPE(LinkCall)
Q_DECLARE_METATYPE(LinkResult::Outcome)

// Runs the event loop until the link has ended every operation asked of it, or the watchdog is
// up (no measure of speed: the slowest exchange takes a few read waits). False when still busy.
inline bool waitUntilIdle(SerialLogic &link, int watchdogMs = 30000)
{
    if (!link.isBusy())
        return true;
    QEventLoop loop;
    QObject::connect(&link, &SerialLogic::idle, &loop, &QEventLoop::quit);
    QTimer::singleShot(watchdogMs, &loop, &QEventLoop::quit);
    loop.exec();
    return !link.isBusy();
}

// A link opened on a freshly started simulated instrument, with waits short enough for tests.
struct SimulatedLink
{
    SimulatedInstrument sim;
    SerialLogic link;

    bool open(const QStringList &simArguments = {}, int readTimeoutMs = 300)
    {
        if (!sim.start(simArguments))
            return false;
        link.setTimeouts(1000, readTimeoutMs);
        return link.openPort(sim.devicePath(), 115200);
    }

    // Sends every instruction to the simulator; false as soon as one is not acknowledged.
    bool control(const QStringList &instructions)
    {
        for (const QString &instruction : instructions) {
            if (!sim.control(instruction))
                return false;
        }
        return true;
    }

    QSerialPort *port() { return link.findChild<QSerialPort *>(); }

    // Asks one operation and waits until the link has ended it (and whatever it queued).
    bool run(const LinkCall &call)
    {
        call(link);
        return waitUntilIdle(link);
    }

    // Has the simulator send text unasked (escapes as for its send instruction) and waits until
    // it reached the port: the link's own readyRead slot, connected first, has seen it then. The
    // barrier for a check that the link took nothing from it.
    bool sendUnasked(const QString &text, int watchdogMs = 5000)
    {
        QSignalSpy arrived(port(), &QSerialPort::readyRead);
        return sim.control(QStringLiteral("send ") + text)
            && (!arrived.isEmpty() || arrived.wait(watchdogMs));
    }

    // What the instrument read before a query sent now: everything the link sent before it,
    // since the line keeps its order. The barrier for a check that nothing more was sent.
    QByteArray receivedUpToNow()
    {
        const QByteArray marker = "*IDN?\n";
        run([](SerialLogic &l) { l.queryIDN(); });
        const bool marked = QTest::qWaitFor([&] { return sim.received().endsWith(marker); }, 5000);
        const QByteArray all = sim.received();
        // Without the marker the whole record shows in the comparison that fails.
        return marked ? all.chopped(marker.size()) : all;
    }
};

// Spies on every signal of the link but idle() and procedureAnswered(), to show that an
// operation emits nothing besides what it should; idle() only tells the test that it may look,
// and procedureAnswered() only carries the line of the result signal that follows it.
class LinkSignals
{
public:
    explicit LinkSignals(SerialLogic *link)
    {
        const QMetaObject *meta = link->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal || method.name() == "idle"
                || method.name() == "procedureAnswered")
                continue;
            const QByteArray signature = "2" + method.methodSignature();
            m_spies.push_back({QString::fromLatin1(method.methodSignature()),
                               std::make_unique<QSignalSpy>(link, signature.constData())});
        }
    }

    // Signatures of the signals emitted, leaving out those named in allowed.
    QStringList emittedExcept(const QStringList &allowed = {}) const
    {
        QStringList emitted;
        for (const auto &spy : m_spies) {
            if (!spy.second->isEmpty() && !allowed.contains(spy.first))
                emitted.append(spy.first);
        }
        return emitted;
    }

private:
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> m_spies;
};

// Keeps every message logged while it lives. Warnings and worse are passed on to the test
// framework (so QTest::ignoreMessage still works); debug lines, the link's protocol trace, are
// only kept, which keeps the test log readable.
class LinkLog
{
public:
    LinkLog()
        : m_previous(qInstallMessageHandler(&LinkLog::handle))
    {
        s_current = this;
    }
    ~LinkLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LinkLog(const LinkLog &) = delete;
    LinkLog &operator=(const LinkLog &) = delete;

    int count(const QString &text) const
    {
        int n = 0;
        for (const QString &message : m_messages)
            n += message.contains(text) ? 1 : 0;
        return n;
    }
    bool contains(const QString &text) const { return count(text) > 0; }
    QString all() const { return m_messages.join(QLatin1Char('\n')); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (!s_current)
            return;
        s_current->m_messages.append(message);
        if (type != QtDebugMsg && s_current->m_previous)
            s_current->m_previous(type, context, message);
    }

    static inline LinkLog *s_current = nullptr;
    QtMessageHandler m_previous;
    QStringList m_messages;
};
