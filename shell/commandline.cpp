/*
 * Chooses between running the window and printing a text, and supplies the two texts. It only
 * returns values; printing and ending are left to the caller.
 */
#include "commandline.h"

namespace PanelCommandLine {

Action action(const QStringList &arguments)
{
    // The first match wins, so "--version --help" prints the version. Only whole arguments match,
    // and others are passed over without an error.
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return Action::PrintHelp;
        if (argument == QLatin1String("--version") || argument == QLatin1String("-v"))
            return Action::PrintVersion;
    }
    return Action::RunWindow;
}

QString helpText()
{
    // The folders named here are fixed text and must be kept in step with AppFolders.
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
    // OMX_VERSION must expand to a string literal, as it is joined to its neighbours at compile
    // time.
    return QStringLiteral("omx731-panel " OMX_VERSION "\n");
}

} // namespace PanelCommandLine
