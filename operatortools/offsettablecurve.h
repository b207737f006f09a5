#pragma once

#include "offsettable.h"

#include <QWidget>

// An offset table's points as a small curve of loss against frequency, lowest frequency on the
// left and the highest loss at the top; empty without a table.
class OffsetTableCurve : public QWidget
{
    Q_OBJECT

public:
    explicit OffsetTableCurve(QWidget *parent = nullptr);

    void setTable(const OffsetTable &table);
    QSize sizeHint() const override;

    static QColor curveColour() { return QColor(32, 159, 223); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OffsetTable table;
};
