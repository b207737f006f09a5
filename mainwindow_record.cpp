// Data recording: one CSV row per interval into a file per day, and the record folder.
#include "mainwindow.h"

void MainWindow::saveValue() { }

void MainWindow::on_btnPath_clicked() { }

void MainWindow::on_btnReset_clicked() { }
