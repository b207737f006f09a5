#pragma once

#include <QScrollArea>

class QBoxLayout;
class QLayout;

// A column of controls that scrolls up and down when the window is too low for it, and is as
// wide as its widest control plus, while it scrolls, the scroll bar: it never scrolls sideways
// and never covers a control with its bar.
class ScrollColumn : public QScrollArea
{
    Q_OBJECT

public:
    explicit ScrollColumn(QWidget *parent = nullptr);

    // Takes `column` out of `row` and puts it into a new ScrollColumn in its place.
    static ScrollColumn *wrap(QBoxLayout *row, QLayout *column, QWidget *parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int barWidthWhileScrolling() const;
};
