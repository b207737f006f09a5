// The settings fields' ranges: each field takes far more than it accepts, so nothing typed is
// cut to another number; a value outside the accepted range is shown as such, never sent, and
// the status bar says the range, or what the instrument holds when it holds such a value or
// holds another one than was asked.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "metercontrol.h"
#include "meterstate.h"

#include "settingranges.h"

#include <QAbstractSpinBox>
#include <QDebug>
#include <QStyle>

namespace {

using SettingRanges::Range;

// The accepted range only feeds typingLimits(); the field itself does not enforce it. Whatever
// sends a value must therefore ask the matching refuse method first.
void setLimits(QDoubleSpinBox *field, const Range &accepted)
{
    const Range limits = SettingRanges::typingLimits(accepted);
    field->setRange(limits.minimum, limits.maximum);
    field->setDecimals(limits.decimals);
}

// The field's look says whether its value lies outside what the panel sends.
void showOutside(QAbstractSpinBox *field, const bool &outside)
{
    // A property never set reads as false, so a field that has stayed inside its range is left
    // alone, and restyling happens only when the look really changes.
    if (field->property("outOfRange").toBool() == outside)
        return;
    field->setProperty("outOfRange", outside);
    // Qt does not re-evaluate style sheet rules when a dynamic property changes. Without unpolish
    // and polish the field would keep its old look.
    field->style()->unpolish(field);
    field->style()->polish(field);
    field->update();
}

// Empty when the text names no known unit; each caller then treats the frequency as unreadable or
// leaves things as they are.
std::optional<InstrumentFrequency::Unit> unitOf(const QString &text)
{
    return InstrumentFrequency::unitFromText(text);
}

QString frequencyText(const InstrumentFrequency &frequency)
{
    return frequency.valueText() + QLatin1Char(' ') + frequency.unitText();
}

// Two decimals, so 120.5 becomes "120.50 dB". offsetHeldIfOther() compares these texts, so the
// precision here also decides which offsets count as equal.
QString offsetText(const double &offset)
{
    return QString::number(offset, 'f', 2) + QStringLiteral(" dB");
}

// Each field's range as the status bar says it, in the language shown at the time.
QString frequencyRange()
{
    // The bounds are written out here as text, apart from those in SettingRanges; a change to one
    // needs the same change to the other, here and in the two functions below.
    return MainWindow::tr("1 KHz to 40 GHz");
}

QString offsetRange()
{
    return MainWindow::tr("-100 dB to 100 dB");
}

QString averageCountRange()
{
    return MainWindow::tr("1 to 1024");
}

} // namespace

// The frequency field gets no limits here, since they depend on the unit; applyFrequencyRange()
// sets them.
void MainWindow::initFieldRanges()
{
    setLimits(ui->doubleSpinBoxOffset, SettingRanges::offset());
    const Range limits = SettingRanges::typingLimits(SettingRanges::averageCount());
    ui->spinBoxAverageCount->setRange(int(limits.minimum), int(limits.maximum));
    connect(ui->doubleSpinBoxFreq, SIGNAL(valueChanged(double)), this, SLOT(showFieldLooks()));
    connect(ui->doubleSpinBoxOffset, SIGNAL(valueChanged(double)), this, SLOT(showFieldLooks()));
    connect(ui->spinBoxAverageCount, SIGNAL(valueChanged(int)), this, SLOT(showFieldLooks()));
    // After the unit handler, which the form connected first: the field's value is then in the
    // new unit even when its number did not change.
    connect(ui->comboBoxUnit, SIGNAL(currentIndexChanged(int)), this, SLOT(showFieldLooks()));
}

// A text that is no known unit leaves the field's present limits in place.
void MainWindow::applyFrequencyRange(const QString &unit)
{
    if (const auto known = unitOf(unit))
        setLimits(ui->doubleSpinBoxFreq, SettingRanges::frequency(*known));
}

// A result only means that unit and number form a valid frequency. It may still lie outside the
// accepted range, which callers check separately.
std::optional<InstrumentFrequency> MainWindow::frequencyInField() const
{
    const auto unit = unitOf(ui->comboBoxUnit->currentText());
    if (!unit)
        return std::nullopt;
    const InstrumentFrequency frequency(ui->doubleSpinBoxFreq->value(), *unit);
    if (!frequency.isValid())
        return std::nullopt;
    return frequency;
}

void MainWindow::showFieldLooks()
{
    const auto frequency = frequencyInField();
    // A frequency that cannot be formed at all is marked like one outside the range.
    showOutside(ui->doubleSpinBoxFreq, !frequency || !SettingRanges::frequencyAccepted(*frequency));
    showOutside(ui->doubleSpinBoxOffset,
                !SettingRanges::offset().contains(ui->doubleSpinBoxOffset->value()));
    showOutside(ui->spinBoxAverageCount,
                !SettingRanges::averageCount().contains(ui->spinBoxAverageCount->value()));
}

// Returns true when the value must not be sent; the operator has then already been told, so the
// caller only has to stop.
bool MainWindow::refuseFrequencyOutsideRange()
{
    const auto frequency = frequencyInField();
    // A spin box whose text is empty or only a sign still returns its last number from value().
    // Without this check that old number would pass as what was typed.
    const bool typed = ui->doubleSpinBoxFreq->hasAcceptableInput();
    if (typed && frequency && SettingRanges::frequencyAccepted(*frequency))
        return false;
    refuseOutsideRange(ui->doubleSpinBoxFreq,
                       typed && frequency ? frequencyText(*frequency) : QString(), frequencyRange);
    return true;
}

bool MainWindow::refuseOffsetOutsideRange()
{
    const double offset = ui->doubleSpinBoxOffset->value();
    const bool typed = ui->doubleSpinBoxOffset->hasAcceptableInput();
    if (typed && SettingRanges::offset().contains(offset))
        return false;
    refuseOutsideRange(ui->doubleSpinBoxOffset, typed ? offsetText(offset) : QString(),
                       offsetRange);
    return true;
}

bool MainWindow::refuseAverageCountOutsideRange()
{
    const int count = ui->spinBoxAverageCount->value();
    const bool typed = ui->spinBoxAverageCount->hasAcceptableInput();
    if (typed && SettingRanges::averageCount().contains(count))
        return false;
    refuseOutsideRange(ui->spinBoxAverageCount, typed ? QString::number(count) : QString(),
                       averageCountRange);
    return true;
}

// Takes the range as a function rather than a text, so that it can be asked again later in another
// language.
void MainWindow::refuseOutsideRange(QAbstractSpinBox *field, const QString &typed,
                                    const NoteText &range)
{
    // typed is empty for a field that holds no number (nothing, or only a sign).
    qInfo() << "not sent, outside the range:" << field->objectName() << field->text();
    showFieldLooks();
    // The note is kept and run again by retranslateStatusBar(), long after this call has returned,
    // so it captures copies and calls tr() and range() inside.
    showSettingNote([typed, range] {
        if (typed.isEmpty())
            return tr("Type a value from %1: nothing was sent.").arg(range());
        return tr("%1 is outside the range, %2: nothing was sent.").arg(typed, range());
    });
}

// Says nothing when the unit is unknown, the value is invalid or the frequency is accepted, so it
// can be called for any reported frequency.
void MainWindow::noteFrequencyHeld(const double &value, const QString &unit)
{
    const auto known = unitOf(unit);
    if (!known)
        return;
    const InstrumentFrequency held(value, *known);
    if (!held.isValid() || SettingRanges::frequencyAccepted(held))
        return;
    noteHeldOutsideRange(frequencyText(held), frequencyRange);
}

void MainWindow::noteOffsetHeld(const double &offset)
{
    if (!SettingRanges::offset().contains(offset))
        noteHeldOutsideRange(offsetText(offset), offsetRange);
}

void MainWindow::noteAverageCountHeld(const int &count)
{
    if (!SettingRanges::averageCount().contains(count))
        noteHeldOutsideRange(QString::number(count), averageCountRange);
}

void MainWindow::noteHeldOutsideRange(const QString &held, const NoteText &range)
{
    qInfo() << "the instrument holds a value outside the panel's range:" << held;
    showSettingNote([held, range] {
        return tr("The instrument holds %1, outside the panel's range of %2.").arg(held, range());
    });
}

// Empty means there is nothing to tell: either the instrument holds what was asked, or no
// frequency is confirmed yet. The other HeldIfOther methods answer the same way.
QString MainWindow::frequencyHeldIfOther(const InstrumentFrequency &asked) const
{
    const std::optional<InstrumentFrequency> &confirmedFrequency = control->state().frequency();
    if (!confirmedFrequency || *confirmedFrequency == asked)
        return QString();
    return frequencyText(*confirmedFrequency);
}

QString MainWindow::offsetHeldIfOther(const double &asked) const
{
    const std::optional<double> &confirmedOffset = control->state().offset();
    // Compared as shown, not as doubles: 1.004 asked and 1.00 held both read "1.00 dB" and count
    // as equal, so the note never sets two identical texts against each other.
    if (!confirmedOffset || offsetText(*confirmedOffset) == offsetText(asked))
        return QString();
    return offsetText(*confirmedOffset);
}

QString MainWindow::averageCountHeldIfOther(const int &asked) const
{
    const std::optional<int> &reportedAverageCount = control->state().averageCount();
    if (!reportedAverageCount || *reportedAverageCount == asked)
        return QString();
    return QString::number(*reportedAverageCount);
}

QString MainWindow::relativeHeldIfOther(const bool &askedOn) const
{
    const std::optional<bool> &reportedRelative = control->state().relative();
    if (!reportedRelative || *reportedRelative == askedOn)
        return QString();
    return *reportedRelative ? QStringLiteral("ON") : QStringLiteral("OFF");
}

QString MainWindow::powerUnitHeldIfOther(const bool &askedDbm) const
{
    const std::optional<bool> &reportedDbm = control->state().dBmUnit();
    if (!reportedDbm || *reportedDbm == askedDbm)
        return QString();
    // True stands for dBm and false for W, in the argument as in the control's state.
    return *reportedDbm ? QStringLiteral("dBm") : QStringLiteral("W");
}

// With a refusal note, the held value is appended to it and asked goes unused. Without one, asked
// 32 and held 16 give "The instrument holds 16, not the 32 asked."
MainWindow::NoteText MainWindow::heldNote(const NoteText &refusedNote, const QString &asked,
                                          const QString &held) const
{
    // An empty NoteText tests as false, and calling it would throw, so it is tested before it is
    // captured.
    if (refusedNote)
        return [refusedNote, held] {
            return refusedNote() + QLatin1Char(' ') + tr("It holds %1.").arg(held);
        };
    return [asked, held] {
        return tr("The instrument holds %1, not the %2 asked.").arg(held, asked);
    };
}

// Gives the asked value the same format as the held one, so the two can be compared by eye in one
// note.
QString MainWindow::askedFrequencyText(const InstrumentFrequency &asked)
{
    return frequencyText(asked);
}

QString MainWindow::askedOffsetText(const double &asked)
{
    return offsetText(asked);
}
