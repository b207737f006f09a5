/*
 * Turns the argument list into one of four actions and builds the texts that go with them. Both
 * entry functions run the same small parser, each on a fresh instance, and differ in what they do
 * with its verdict: the first pass drops it, the second turns a failure into a refusal. Nothing
 * here prints or exits; the caller gets an action and strings.
 */
#include "commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace {

struct Parser
{
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")}};

    Parser()
    {
        // Qt's own options are words after one dash (-platform, -style): never letters run
        // together.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOption(help);
        parser.addOption(version);
    }

    // What was asked for; false when the arguments hold anything else.
    bool parse(const QStringList &arguments, PanelCommandLine::Action &action)
    {
        // An unknown option makes this false but doesn't hide the known ones, so "-platform
        // offscreen --help" still yields PrintHelp.
        const bool parsed = parser.parse(arguments);
        // Set even when the result is false; with both options given, help wins over version.
        action = parser.isSet(help) ? PanelCommandLine::Action::PrintHelp
            : parser.isSet(version) ? PanelCommandLine::Action::PrintVersion
                                    : PanelCommandLine::Action::RunWindow;
        return parsed && parser.positionalArguments().isEmpty();
    }
};

} // namespace

namespace PanelCommandLine {

Action beforeApplication(const QStringList &arguments)
{
    // The rest is judged once the application has taken its own options out.
    Parser parser;
    Action action = Action::RunWindow;
    parser.parse(arguments, action);
    return action;
}

Action afterApplication(const QStringList &arguments, QString &error)
{
    Parser parser;
    Action action = Action::RunWindow;
    if (parser.parse(arguments, action))
        return action;
    // A stray argument is named ahead of an unknown option: "foo --bar" reports "unexpected
    // argument: foo".
    error = parser.parser.positionalArguments().isEmpty()
        ? parser.parser.errorText()
        : QStringLiteral("unexpected argument: %1")
              .arg(parser.parser.positionalArguments().first());
    return Action::Refuse;
}

QString helpText()
{
    return QStringLiteral(
        "Usage: omx731-panel [--help] [--version] [Qt's own options]\n"
        "\n"
        "The desktop control panel of the OMX731 RF power meter (1 kHz to 40 GHz): opens the\n"
        "instrument on a serial port, shows and records its readings, sets frequency, offset,\n"
        "averaging, relative mode and power unit, zeroes and calibrates the sensor. Without an\n"
        "instrument, choose \"Demo instrument\" in the port list and press Open.\n"
        "\n"
        "  -h, --help      print this text and end\n"
        "  -v, --version   print the program's version and end\n"
        "\n"
        "Settings in ~/.config/omx731-panel/config.ini, log files and records under\n"
        "~/.local/share/omx731-panel/ (beside the program for a build that is not installed).\n");
}

QString versionText()
{
    // OMX_VERSION must be a string literal, since it is joined to its neighbours at compile time.
    return QStringLiteral("omx731-panel " OMX_VERSION "\n");
}

QString refusalText(const QString &error)
{
    // Both texts go in with one arg() call, so a "%2" typed by the user and quoted in the error
    // stays as it is.
    return QStringLiteral("omx731-panel: %1\n\n%2").arg(error, helpText());
}

} // namespace PanelCommandLine
