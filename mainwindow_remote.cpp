// Remote control over SCPI from the window: the server where Tools > Options says, the
// window's instrument behind it (PanelRemoteMeter), the lock shown in the status bar with its
// "Local" control, and the number of clients connected.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "instrumentsession.h"
#include "loadingdialog.h"
#include "metricsaddress.h"
#include "operatortools.h"
#include "panelremotemeter.h"
#include "remotefields.h"
#include "remotelock.h"
#include "remoteserver.h"
#include "remotestate.h"
#include "seriallogic.h"

#include <QDebug>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

PanelRemoteMeter::PanelRemoteMeter(MainWindow *window)
    : RemoteMeter(window)
    , window(window)
    , readingTimer(new QTimer(this))
{
    readingTimer->setSingleShot(true);
    connect(readingTimer, &QTimer::timeout, this, [this] {
        answerWaiters({RemoteResult::Unanswered, QString()}, RemoteReading());
    });
    // After the window's own slot, which may end the reading it shows.
    connect(window->link, &SerialLogic::updatePower, this, &PanelRemoteMeter::readingSlot);
}

RemoteMeterState PanelRemoteMeter::state() const
{
    return remoteStateOf(window->session->state(), window->link->isOpen());
}

bool PanelRemoteMeter::isOpen() const
{
    return window->link->isOpen();
}

QString PanelRemoteMeter::identity() const
{
    return window->session->state().identity();
}

void PanelRemoteMeter::enqueue(std::function<void()> operation)
{
    queue.enqueue(std::move(operation));
    if (queueScheduled)
        return;
    queueScheduled = true;
    QTimer::singleShot(0, this, [this] {
        queueScheduled = false;
        while (!queue.isEmpty())
            queue.dequeue()();
    });
}

void PanelRemoteMeter::runSetting(const std::function<void()> &action, const Done &done)
{
    if (!window->link->isOpen()) {
        done({RemoteResult::NoInstrument, QString()});
        return;
    }
    // A zero or calibration under way holds the link: the setting waits for its end.
    if (window->sensorWaiting) {
        QTimer::singleShot(procedureRetryMs, this, [=] { runSetting(action, done); });
        return;
    }
    SerialLogic *link = window->link;
    QString answer;
    bool settingTimedOut = false;
    const QList<QMetaObject::Connection> watch{
        connect(link, &SerialLogic::settingReplied, this,
                [&](const QString &reply) { answer = reply; }),
        connect(link, &SerialLogic::readTimedOut, this,
                [&](const QString &command) {
                    if (!command.endsWith(QLatin1Char('?')))
                        settingTimedOut = true;
                }),
    };
    const int boxesBefore = window->errorBoxCount;
    action();
    for (const QMetaObject::Connection &c : watch)
        disconnect(c);
    if (window->errorBoxCount != boxesBefore || !link->isOpen()) {
        done({RemoteResult::NoInstrument, QString()});
        return;
    }
    if (!window->settingRefused) {
        done({RemoteResult::Confirmed, answer});
        return;
    }
    if (settingTimedOut && answer.isEmpty()) {
        done({RemoteResult::Unanswered, QString()});
        return;
    }
    done({RemoteResult::Refused, answer});
}

void PanelRemoteMeter::setFrequency(double hertz, Done done)
{
    enqueue([=] {
        runSetting(
            [this, hertz] {
                const InstrumentFrequency field = fieldFrequency(hertz);
                window->ui->comboBoxUnit->setCurrentText(field.unitText());
                window->ui->doubleSpinBoxFreq->setValue(field.value());
                window->on_btnSetFreq_clicked();
            },
            done);
    });
}

void PanelRemoteMeter::setOffset(double dB, Done done)
{
    enqueue([=] {
        runSetting(
            [this, dB] {
                window->ui->doubleSpinBoxOffset->setValue(dB);
                window->on_btnSetOffset_clicked();
            },
            done);
    });
}

void PanelRemoteMeter::setAveraging(int count, Done done)
{
    enqueue([=] {
        runSetting(
            [this, count] {
                window->ui->spinBoxAverageCount->setValue(count);
                window->on_btnSetAverageCount_clicked();
            },
            done);
    });
}

void PanelRemoteMeter::setRelative(bool on, Done done)
{
    enqueue([=] {
        runSetting(
            [this, on] {
                if (on)
                    window->on_radioButtonRelativeON_toggled(true);
                else
                    window->on_radioButtonRelativeOFF_toggled(true);
            },
            done);
    });
}

void PanelRemoteMeter::setPowerUnit(RemotePowerUnit chosen, Done done)
{
    enqueue([=] {
        runSetting(
            [this, chosen] {
                if (chosen == RemotePowerUnit::Watt)
                    window->on_radioButtonW_toggled(true);
                else
                    window->on_radioButtondBm_toggled(true);
            },
            done);
    });
}

void PanelRemoteMeter::zero(const QString &client, Done done)
{
    enqueue([=] { runProcedure(true, client, done); });
}

void PanelRemoteMeter::calibrate(const QString &client, Done done)
{
    enqueue([=] { runProcedure(false, client, done); });
}

void PanelRemoteMeter::runProcedure(bool zeroing, const QString &client, const Done &done)
{
    if (!window->link->isOpen()) {
        done({RemoteResult::NoInstrument, QString()});
        return;
    }
    if (window->sensorWaiting) {
        QTimer::singleShot(procedureRetryMs, this, [=] { runProcedure(zeroing, client, done); });
        return;
    }
    procedureDone = done;
    procedureClient = client;
    procedureZeroing = zeroing;
    // The operator sees the countdown and cannot act on the window meanwhile, as for their own.
    window->loadingDialog->setWindowModality(Qt::ApplicationModal);
    if (zeroing)
        window->on_btnSetZero_clicked();
    else
        window->on_btnCalibration_clicked();
    // Lost on the way (the port gone while the command was written): procedureLost() ran.
}

PanelRemoteMeter::Done PanelRemoteMeter::takeProcedure()
{
    Done done = std::move(procedureDone);
    procedureDone = nullptr;
    return done;
}

bool PanelRemoteMeter::finishProcedure(bool success, const QString &windowText,
                                       const QString &answer)
{
    if (!procedureDone)
        return false;
    const Done done = takeProcedure();
    window->showSettingNote(
        MainWindow::tr("%1 (remote %2)").arg(windowText.simplified(), procedureClient));
    if (success) {
        done({RemoteResult::Confirmed, QString()});
        return true;
    }
    // The instrument's own answer: its failure line, or what it sent instead of a result.
    QString said = answer;
    if (said.isEmpty())
        said = procedureZeroing ? QStringLiteral("RETURN:CAL:ZERO:FAIL")
                                : QStringLiteral("RETURN:CAL:FAIL");
    done({RemoteResult::Refused, said});
    return true;
}

bool PanelRemoteMeter::procedureTimedOut(const QString &windowText)
{
    if (!procedureDone)
        return false;
    const Done done = takeProcedure();
    window->showSettingNote(
        MainWindow::tr("%1 (remote %2)").arg(windowText.simplified(), procedureClient));
    done({RemoteResult::Unanswered, QString()});
    return true;
}

void PanelRemoteMeter::procedureLost()
{
    if (procedureDone)
        takeProcedure()({RemoteResult::NoInstrument, QString()});
}

void PanelRemoteMeter::takeReading(ReadingDone done)
{
    if (!window->link->isOpen()) {
        done({RemoteResult::NoInstrument, QString()}, RemoteReading());
        return;
    }
    waiters << done;
    if (!readingTimer->isActive())
        readingTimer->start(readingWaitMs);
    // The next poll at once when the window is between two polls; otherwise (a procedure, a
    // box up) the poll that comes next answers.
    QTimer::singleShot(0, this, [this] {
        if (!waiters.isEmpty() && window->link->isOpen() && window->readTimer->isActive()) {
            window->readTimer->stop();
            window->readValue();
        }
    });
}

void PanelRemoteMeter::readingSlot()
{
    const RemoteReading reading = remoteReadingOf(window->session->state());
    answerWaiters(reading.valid ? RemoteResult{RemoteResult::Confirmed, QString()}
                                : RemoteResult{RemoteResult::Refused, QString()},
                  reading);
}

void PanelRemoteMeter::answerWaiters(const RemoteResult &result, const RemoteReading &reading)
{
    readingTimer->stop();
    const QList<ReadingDone> waiting = waiters;
    waiters.clear();
    for (const ReadingDone &done : waiting)
        done(result, reading);
}

void MainWindow::initRemote()
{
    remoteMeter = new PanelRemoteMeter(this);
    remoteServer = new RemoteServer(remoteMeter, this);
    labelRemote = new QLabel(this);
    labelRemote->setObjectName(QStringLiteral("labelRemote"));
    btnLocal = new QPushButton(tr("Local"), this);
    btnLocal->setObjectName(QStringLiteral("btnLocal"));
    ui->statusBar->addPermanentWidget(labelRemote);
    ui->statusBar->addPermanentWidget(btnLocal);
    connect(btnLocal, &QPushButton::clicked, remoteServer->lock(), &RemoteLock::releaseAll);
    connect(remoteServer->lock(), &RemoteLock::changed, this, &MainWindow::remoteLockChanged);
    connect(remoteServer, &RemoteServer::clientCountChanged, this, &MainWindow::showRemoteState);
    connect(operatorTools, &OperatorTools::settingsApplied, this, &MainWindow::applyRemote);
    applyRemote();
}

void MainWindow::applyRemote()
{
    const QString text = operatorTools->settings().remoteAddress;
    const std::optional<MetricsAddress> address = MetricsAddress::parse(text);
    const bool same
        = address && remoteServer->isListening() && servedRemoteAddress == address->text();
    if (same)
        return;
    remoteServer->close();
    servedRemoteAddress.clear();
    if (text.isEmpty() || !address) {
        showRemoteState();
        return;
    }
    if (!remoteServer->listen(QHostAddress(address->host), quint16(address->port))) {
        qWarning() << "cannot serve SCPI on" << address->text() << remoteServer->errorString();
        QMessageBox::warning(
            this, tr("Warning"),
            tr("Cannot serve remote control on %1: %2").arg(text, remoteServer->errorString()),
            QMessageBox::Ok);
    } else {
        servedRemoteAddress = address->text();
        qInfo().noquote()
            << QStringLiteral("SCPI on %1:%2").arg(address->host).arg(remoteServer->servingPort());
    }
    showRemoteState();
}

bool MainWindow::remoteLocked() const
{
    return remoteServer && remoteServer->lock()->isHeld();
}

void MainWindow::showRemoteState()
{
    const QString holder = remoteServer->lock()->holderPeer();
    const QString clients = tr("Remote clients: %1").arg(remoteServer->clientCount());
    QString text;
    if (!holder.isEmpty())
        text = tr("Remote: %1").arg(holder);
    else if (remoteServer->isListening())
        text = clients;
    labelRemote->setText(text);
    labelRemote->setToolTip(holder.isEmpty() ? QString() : clients);
    labelRemote->setVisible(!text.isEmpty());
    btnLocal->setText(tr("Local"));
    btnLocal->setVisible(!holder.isEmpty());
}

void MainWindow::remoteLockChanged(const QString &holder)
{
    if (!holder.isEmpty()) {
        lockSettingGroups();
    } else {
        // Back to what the link allows; the power unit stays closed in relative mode.
        setGroupsEnabled(link->isOpen());
        if (link->isOpen() && ui->radioButtonRelativeON->isChecked())
            ui->groupBoxUnit->setEnabled(false);
    }
    showRemoteState();
}

void MainWindow::lockSettingGroups()
{
    for (QWidget *group :
         {static_cast<QWidget *>(ui->groupBoxFrquency), static_cast<QWidget *>(ui->groupBoxOffset),
          static_cast<QWidget *>(ui->groupBoxAverageCount),
          static_cast<QWidget *>(ui->groupBoxRelState), static_cast<QWidget *>(ui->groupBoxSystem),
          static_cast<QWidget *>(ui->groupBoxUnit)})
        group->setEnabled(false);
}
