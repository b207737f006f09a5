// The panel's command line as a shell hands it over: the panel's own options, Qt's, and
// anything else, refused before a window opens.
#include <QProcess>
#include <QtTest>

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void panelTakesItsOwnAndQtsOptionsOnly_data();
    void panelTakesItsOwnAndQtsOptionsOnly();
};

void TestCommandLine::panelTakesItsOwnAndQtsOptionsOnly_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("printed"); // the start of standard output
    QTest::addColumn<QString>("refusal"); // the line on standard error; empty: none

    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << 2 << QString() << "omx731-panel: Unknown option 'bogus'.";
    QTest::newRow("unknown short option")
        << QStringList{"-x"} << 2 << QString() << "omx731-panel: Unknown option 'x'.";
    QTest::newRow("stray argument")
        << QStringList{"ttyUSB0"} << 2 << QString() << "omx731-panel: unexpected argument: ttyUSB0";
    QTest::newRow("unknown after Qt's own") << QStringList{"-style", "fusion", "--bogus"} << 2
                                            << QString() << "omx731-panel: Unknown option 'bogus'.";
    QTest::newRow("version after Qt's own")
        << QStringList{"-platform", "offscreen", "-qwindowgeometry", "800x600", "--version"} << 0
        << "omx731-panel " OMX_VERSION "\n"
        << QString();
    QTest::newRow("help before an unknown one")
        << QStringList{"--help", "--bogus"} << 0 << "Usage: omx731-panel " << QString();
}

// A window would keep the program running; each of these ends it at once.
void TestCommandLine::panelTakesItsOwnAndQtsOptionsOnly()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, printed);
    QFETCH(QString, refusal);

    QProcess panel;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    panel.setProcessEnvironment(environment);
    panel.start(QStringLiteral(OMX_PANEL_PATH), arguments);
    const bool ended = panel.waitForFinished(20000);
    if (!ended) {
        panel.kill();
        panel.waitForFinished();
    }
    QVERIFY2(ended, "the panel went on running: it opened its window");
    QCOMPARE(panel.exitStatus(), QProcess::NormalExit);
    QCOMPARE(panel.exitCode(), exitCode);

    const QString out = QString::fromLocal8Bit(panel.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(panel.readAllStandardError());
    if (refusal.isEmpty()) {
        QVERIFY2(out.startsWith(printed), qPrintable(out));
        return;
    }
    // The reason, then the usage, on standard error (where Qt may have warned before).
    QVERIFY2(out.isEmpty(), qPrintable(out));
    QVERIFY2(err.contains(refusal + QStringLiteral("\n\nUsage: omx731-panel [--help] [--version]")),
             qPrintable(err));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
