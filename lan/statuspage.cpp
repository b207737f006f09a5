/*
 * Turns one snapshot of the instrument and its services into a complete HTML page. Small helpers
 * word the reading and the unit, a lambda gathers the table rows in order, and the rows then go
 * into a fixed template together with the title. Nothing is kept between calls. A setting that is
 * not known still gets its row, so the table changes shape only with the services offered.
 */
#include "statuspage.h"

#include "markup.h"
#include "scpireplies.h"

namespace {

QString unknown()
{
    return QStringLiteral("unknown");
}

// The reading as FETCh? gives it, with its unit.
QString readingText(const RemoteReading &reading)
{
    // Comes before the valid check, so an out-of-range reading names its direction whatever valid
    // says.
    if (reading.overRange != 0)
        return reading.overRange > 0 ? QStringLiteral("over range") : QStringLiteral("under range");
    if (!reading.valid)
        return QStringLiteral("none");
    // Relative outranks the unit: a relative reading taken in watts is shown in dB.
    const char *unit = reading.relative         ? "dB"
        : reading.unit == RemotePowerUnit::Watt ? "W"
                                                : "dBm";
    return ScpiReplies::reading(reading) + QLatin1Char(' ') + QLatin1String(unit);
}

QString unitText(RemotePowerUnit unit)
{
    // Without a default label, a compiler that checks enum switches can point out a unit added
    // later.
    switch (unit) {
    case RemotePowerUnit::DBm:
        return QStringLiteral("dBm");
    case RemotePowerUnit::Watt:
        return QStringLiteral("W");
    case RemotePowerUnit::Unknown:
        break;
    }
    return unknown();
}

} // namespace

QByteArray statusPage(const StatusView &view, const QString &host)
{
    const RemoteMeterState &state = view.state;
    QString rows;
    // Escapes the value alone, so id and label must be literals free of markup. The three-argument
    // arg() replaces in one pass: a value holding "%1" stays as it is.
    const auto row = [&rows](const char *id, const QString &label, const QString &value) {
        rows += QStringLiteral("<tr><th>%1</th><td id=\"%2\">%3</td></tr>\n")
                    .arg(label, QLatin1String(id), markupEscaped(value));
    };
    row("manufacturer", QStringLiteral("Manufacturer"), view.identity.manufacturer);
    row("model", QStringLiteral("Model"), view.identity.model);
    row("serial", QStringLiteral("Serial number"), view.identity.serialNumber);
    row("firmware", QStringLiteral("Firmware"), view.identity.firmware);
    row("link", QStringLiteral("Instrument"),
        state.open ? QStringLiteral("open") : QStringLiteral("not open"));
    row("reading", QStringLiteral("Reading"), readingText(state.reading));
    row("display", QStringLiteral("Display"),
        state.reading.valid ? state.reading.display : QString());
    row("frequency", QStringLiteral("Frequency"),
        state.frequencyHz ? ScpiReplies::frequency(*state.frequencyHz) + QStringLiteral(" Hz")
                          : unknown());
    row("offset", QStringLiteral("Offset"),
        state.offsetDb ? ScpiReplies::offset(*state.offsetDb) + QStringLiteral(" dB") : unknown());
    row("averaging", QStringLiteral("Averaging"),
        state.averaging ? QString::number(*state.averaging) : unknown());
    // The outer test asks whether the state is known, the inner one what it is; a known false
    // gives "off".
    row("relative", QStringLiteral("Relative"),
        state.relative ? (*state.relative ? QStringLiteral("on") : QStringLiteral("off"))
                       : unknown());
    row("unit", QStringLiteral("Power unit"), unitText(state.unit));
    row("clients", QStringLiteral("Remote clients"), QString::number(view.clients));
    // A port of 0 leaves the row out. Host "meter" with port 5025 gives
    // TCPIP::meter::5025::SOCKET.
    if (view.served.scpiPort > 0)
        row("scpi", QStringLiteral("SCPI"),
            QStringLiteral("TCPIP::%1::%2::SOCKET").arg(host).arg(view.served.scpiPort));
    // The port is only tested here, since an INSTR address carries none.
    if (view.served.vxi11Port > 0)
        row("vxi11", QStringLiteral("VXI-11"), QStringLiteral("TCPIP::%1::INSTR").arg(host));

    // Escaped here because the template sets it in unchanged, both in the head and as the heading.
    const QString title = markupEscaped(view.identity.manufacturer + QLatin1Char(' ')
                                        + view.identity.serviceName());
    const QString page
        = QStringLiteral("<!DOCTYPE html>\n"
                         "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n"
                         "<head><meta charset=\"utf-8\"/>"
                         "<meta http-equiv=\"refresh\" content=\"5\"/>"
                         "<title>%1</title></head>\n"
                         "<body>\n<h1>%1</h1>\n<table>\n%2</table>\n"
                         "<p><a href=\"/lxi/identification\">LXI identification</a> "
                         "<a href=\"/metrics\">Metrics</a></p>\n</body>\n</html>\n")
              .arg(title, rows);
    return page.toUtf8();
}
