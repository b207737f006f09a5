// Zero and calibration: the two sensor procedures, their countdown and their results.
#include "mainwindow.h"

void MainWindow::on_btnSetZero_clicked() { }

void MainWindow::on_btnCalibration_clicked() { }

void MainWindow::loadingTimerOut() { }

void MainWindow::updateSetZeroSuccess() { }

void MainWindow::updateSetZeroFailed() { }

void MainWindow::updateCalibrationSuccess() { }

void MainWindow::updateCalibrationFailed() { }
