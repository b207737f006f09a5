#pragma once

#include "offsettable.h"
#include "operatorsettings.h"

#include <QDialog>

#include <functional>
class MetricsOptionsBox;
class RemoteOptionsBox;

namespace Ui {
class OptionsDialog;
}

// The operator's choice of power limits, automatic reconnect, the questions before a zero and
// a calibration, serving metrics and remote control, and of an offset table. The choice goes in
// and comes back as an OperatorSettings value and an OffsetTable (empty for none); storing and
// applying them is the caller's job. A file that is no table is refused here, in a "Warning"
// box naming its line, and the table shown before stays.
class OptionsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OptionsDialog(QWidget *parent = nullptr);
    ~OptionsDialog() override;

    void setSettings(const OperatorSettings &settings);
    OperatorSettings settings() const;

    void setOffsetTable(const OffsetTable &table);
    // What the offsets of a table do to the readings, as the dialog says it under the table.
    static QString offsetTableSignText(const OffsetTable &table);
    OffsetTable offsetTable() const { return table; }
    // A table was loaded or cleared since setOffsetTable.
    bool offsetTableChanged() const { return tableChanged; }

    // Asks for a table file (parent, caption, filter); empty when cancelled. Replaceable, so
    // that tests answer it without a file dialog.
    using OpenFileQuestion
        = std::function<QString(QWidget *parent, const QString &caption, const QString &filter)>;
    void setOpenFileQuestion(const OpenFileQuestion &question) { askOpenFile = question; }

private slots:
    // Enables the value fields of the limits that are on, and OK only for a usable choice.
    void updateControls();
    void loadOffsetTable();
    void clearOffsetTable();

private:
    void showOffsetTable();

    Ui::OptionsDialog *ui = nullptr;
    OffsetTable table;
    bool tableChanged = false;
    OpenFileQuestion askOpenFile;
    MetricsOptionsBox *metricsBox = nullptr;
    RemoteOptionsBox *remoteBox = nullptr;
};
