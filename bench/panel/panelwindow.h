#pragma once

// The window driven as an operator drives it: through its widgets, found by object name.

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

// Runs the event loop until done() holds or timeoutMs has passed; whether it holds.
inline bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    check.start(5);
    if (!done())
        loop.exec();
    return done();
}

// Closes every message box as it comes up and keeps its text: nobody is there to answer one,
// and a box left open would hold the run until its deadline.
class BoxAnswerer
{
public:
    BoxAnswerer()
    {
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            texts << box->text();
            box->reject();
        });
        timer.start(20);
    }
    QStringList texts;

private:
    QTimer timer;
};

// Types the device path into the port box and clicks Open, from the event loop, then runs the
// loop until the window shows the instrument open: Close enabled, the identity in the status
// bar and a first reading in the readout, so that the questions of the open are all answered
// however the window goes about them. False, with the reason, on a box or after timeoutMs.
inline bool openFromWidgets(QWidget &window, const QString &device, int timeoutMs,
                            const BoxAnswerer &boxes, QString &why)
{
    auto *ports = window.findChild<QComboBox *>(QStringLiteral("comboBoxCom"));
    auto *open = window.findChild<QPushButton *>(QStringLiteral("btnOpen"));
    auto *close = window.findChild<QPushButton *>(QStringLiteral("btnClose"));
    auto *identity = window.findChild<QLabel *>(QStringLiteral("labelIdn"));
    auto *reading = window.findChild<QLabel *>(QStringLiteral("labelCurrentPower"));
    if (!ports || !open || !close || !identity || !reading) {
        why = QStringLiteral("the window has no port box, Open, Close, identity or readout");
        return false;
    }
    const QString noReading = reading->text();
    QTimer::singleShot(0, &window, [=] {
        ports->setEditText(device);
        open->click();
    });
    const bool shown = runUntil(
        [&] {
            return !boxes.texts.isEmpty()
                || (close->isEnabled() && !identity->text().isEmpty()
                    && reading->text() != noReading);
        },
        timeoutMs);
    if (!boxes.texts.isEmpty())
        why = QStringLiteral("a box came up: ") + boxes.texts.join(QStringLiteral("; "));
    else if (!shown)
        why = QStringLiteral("not shown open within %1 s").arg(timeoutMs / 1000);
    return shown && boxes.texts.isEmpty();
}
