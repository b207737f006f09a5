#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtCharts/QChartGlobal>

#include <array>

QT_CHARTS_BEGIN_NAMESPACE
class QLineSeries;
QT_CHARTS_END_NAMESPACE

class MyPathItem;
class QGraphicsLineItem;

// The record of one chart series: the hidden line series that stores its points and carries the
// axes, the path item that draws it instead, and eight dashed guide lines for the chart to place.
// The record owns all of them; the chart adds them to its chart and scene.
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

signals:
    void selectPathId(int pathId);

private:
    int m_id;
    int m_width = 0;
    QColor m_color;
    QString m_name;
    QtCharts::QLineSeries *m_series = nullptr;
    std::array<QGraphicsLineItem *, GuideLineCount> m_guideLines{};
    MyPathItem *m_pathItem = nullptr;
};
