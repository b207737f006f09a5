#pragma once

#include "instrumentfrequency.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

// A reading the instrument sent for a poll, with what it was taken at.
struct MeterReading
{
    double dBm = 0.0; // the first field as sent: the power in dBm, in relative mode too
    QString display; // the instrument's own display text
    QDateTime takenAt; // UTC
    quint64 sequence = 0; // counts readings, so that "a later one" can be told
    // The relative state and power unit the instrument had confirmed when it sent this one.
    std::optional<bool> relative;
    std::optional<bool> dBmUnit;

    // The readout's and the record's figure: dBm with two decimals.
    QString powerText() const { return QString::number(dBm, 'f', 2); }
};

// What the instrument holds, as far as its replies told it, and its current reading: the one
// account every face reads (readout, chart, record rows, metrics, remote clients). A value is
// empty while it is not known: never reported, or in doubt since a reply was lost (the
// instrument may have restarted to its defaults). Nothing here is ever a field's content.
//
// Each change is signalled with the new value; a reading is signalled each time one comes,
// also when it equals the last.
class MeterState : public QObject
{
    Q_OBJECT

public:
    explicit MeterState(QObject *parent = nullptr);

    const QString &identity() const { return heldIdentity; }
    // A frequency in a unit the instrument named; a bare number is no known frequency.
    const std::optional<InstrumentFrequency> &frequency() const { return heldFrequency; }
    const std::optional<double> &offset() const { return heldOffset; }
    const std::optional<int> &averageCount() const { return heldAverageCount; }
    const std::optional<bool> &relative() const { return heldRelative; }
    // true: dBm, false: W.
    const std::optional<bool> &dBmUnit() const { return heldDbmUnit; }
    const std::optional<MeterReading> &reading() const { return heldReading; }
    // What the instrument said of its latest measurement when it was beyond what the sensor
    // measures: +1 over range, -1 under range, 0 otherwise (a reading, or none). There is no
    // reading then; overRangeDisplay() is the instrument's own display text.
    int overRange() const { return heldOverRange; }
    const QString &overRangeDisplay() const { return heldOverRangeDisplay; }
    // In relative mode, the latest reading before "REL ON" went out: the instrument captured
    // its reference at that level. Empty outside relative mode, when no reading came before, and
    // when the mode came on unasked (the front panel, an open in relative mode): when it was
    // captured is not known then.
    const std::optional<MeterReading> &relativeReference() const { return heldReference; }

    void setIdentity(const QString &identity);
    void setFrequency(const std::optional<InstrumentFrequency> &frequency);
    void setOffset(const std::optional<double> &dB);
    void setAverageCount(const std::optional<int> &count);
    void setRelative(const std::optional<bool> &on);
    void setDbmUnit(const std::optional<bool> &dBm);
    // A reading taken now, at the settings held now.
    void takeReading(double dBm, const QString &display);
    // The instrument reports the power beyond the sensor's range (range +1 or -1): no reading.
    void takeOverRange(int range, const QString &display);
    // No current reading: none came for the latest poll, or what was measured no longer holds.
    void endReading();
    // "REL ON" goes out: the instrument captures its reference now, at the latest reading's
    // level; it is the reference once the instrument holds relative mode.
    void relativeAskedOn();
    // None of the five settings is known (the instrument may have restarted to its defaults).
    void forgetSettings();
    // Nothing is known of an instrument no longer open, not even its identity.
    void forget();

signals:
    void identityChanged(const QString &identity);
    void frequencyChanged(const std::optional<InstrumentFrequency> &frequency);
    void offsetChanged(const std::optional<double> &dB);
    void averageCountChanged(const std::optional<int> &count);
    void relativeChanged(const std::optional<bool> &on);
    void dBmUnitChanged(const std::optional<bool> &dBm);
    void readingTaken(const MeterReading &reading);
    void readingEnded();
    void overRangeChanged(int range);
    void relativeReferenceChanged(const std::optional<MeterReading> &reference);

private:
    // Sets held to value and signals it, when it changes.
    template<typename T, typename Signal> void change(T &held, const T &value, Signal changed);

    QString heldIdentity;
    std::optional<InstrumentFrequency> heldFrequency;
    std::optional<double> heldOffset;
    std::optional<int> heldAverageCount;
    std::optional<bool> heldRelative;
    std::optional<bool> heldDbmUnit;
    std::optional<MeterReading> heldReading;
    int heldOverRange = 0;
    QString heldOverRangeDisplay;
    std::optional<MeterReading> lastReading; // outlives the reading itself
    std::optional<MeterReading> heldReference;
    std::optional<MeterReading> askedReference; // "REL ON" went out at this level
    bool relativeAsked = false;
    quint64 readings = 0;
};
