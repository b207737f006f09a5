#pragma once

#include "patternsearch.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtCharts/QChartGlobal>

#include <array>
#include <optional>

QT_CHARTS_BEGIN_NAMESPACE
class QLineSeries;
QT_CHARTS_END_NAMESPACE

class MyPathItem;
class QGraphicsLineItem;

// The record of one chart series: the hidden line series that stores its points and carries the
// axes, the path item that draws it instead, and eight dashed guide lines for the chart to place,
// drawn in the series' colour.
// The record owns all of them; the chart adds them to its chart and scene.
class PathInfo;
// The records in the order they were marked as dropped, those never dropped first.
QList<PathInfo *> inDropOrder(QList<PathInfo *> records);

class PathInfo : public QObject
{
    Q_OBJECT
public:
    static constexpr int GuideLineCount = 8;

    explicit PathInfo(int id, QObject *parent = nullptr);
    ~PathInfo() override;

    int id() const { return m_id; }
    int width() const { return m_width; }
    QColor color() const { return m_color; }
    QString name() const { return m_name; }
    QtCharts::QLineSeries *series() const { return m_series; }
    MyPathItem *pathItem() const { return m_pathItem; }
    // Guide lines are numbered 1 to GuideLineCount; other numbers give nullptr.
    QGraphicsLineItem *guideLine(int number) const;

    void setWidth(int width);
    void setColor(const QColor &colour);
    void setName(const QString &name);

    // Set for a series that a drop brought in; such a series can be removed on its own.
    bool isDropped() const { return m_dropped; }
    void setDropped(bool dropped);
    // When a series was marked as dropped, against every other such series: later ones are
    // greater. Ids do not tell, as a removed series' id is given again.
    quint64 dropSequence() const { return m_dropSequence; }
    // The markers of the series' pattern, kept from when they were found until its points
    // change. A large dropped series keeps only what its curve needs of its points, so its
    // markers, found on every point it arrived with, cannot be found again from the series.
    const std::optional<PatternMarkers> &patternMarkers() const { return m_markers; }
    void setPatternMarkers(const std::optional<PatternMarkers> &markers) { m_markers = markers; }
    // What the columns of a dropped file are, from its header; empty where it names none.
    QString xTitle() const { return m_xTitle; }
    QString yTitle() const { return m_yTitle; }
    void setAxisTitles(const QString &x, const QString &y)
    {
        m_xTitle = x;
        m_yTitle = y;
    }

signals:
    void selectPathId(int pathId);

private:
    int m_id;
    int m_width = 0;
    QColor m_color;
    QString m_name;
    bool m_dropped = false;
    quint64 m_dropSequence = 0;
    QString m_xTitle;
    QString m_yTitle;
    std::optional<PatternMarkers> m_markers;
    QtCharts::QLineSeries *m_series = nullptr;
    std::array<QGraphicsLineItem *, GuideLineCount> m_guideLines{};
    MyPathItem *m_pathItem = nullptr;
};
