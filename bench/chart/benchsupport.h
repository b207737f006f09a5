#pragma once

#include <QAbstractScrollArea>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <sched.h>

#include <cstdio>

// What both chart benchmarks need: a count of the frames painted, and one core to run on.

// Counts paint events of a widget and, for scroll areas, of its viewport.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget)
    {
        widget->installEventFilter(this);
        if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
            area->viewport()->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Pins the process to one core: the given one, or the last one allowed when wanted is -1.
inline void pinToOneCore(int wanted)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof(allowed), &allowed);
    int cpu = -1;
    for (int i = 0; i < CPU_SETSIZE; ++i) {
        if (CPU_ISSET(i, &allowed) && (wanted < 0 || i == wanted))
            cpu = i;
    }
    if (cpu < 0)
        return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof(one), &one) == 0)
        std::printf("pinned to cpu %d\n", cpu);
}
