#pragma once

#include <string>

class MeterModel;

// The meter's serial command language: turns one received line into the meter's answer, applying
// settings to the model. It decides what to answer, not when: delays, faults and the timing of
// zeroing and calibration belong to the caller.
class CommandInterpreter
{
public:
    struct Answer
    {
        enum class Kind {
            Silent, // nothing to answer (an empty line)
            Reply, // answer text at once
            Zeroing, // start zeroing; the result follows later
            Calibration, // start calibration; the result follows later
        };
        Kind kind = Kind::Silent;
        std::string text; // the reply line with its "\n", for Kind::Reply
        // For "GET?": the measured level in dBm with two decimals and the display text, as the
        // reply carries them.
        std::string reading;
        std::string display;
    };

    static const char *const defaultSerialNumber;
    static const char *const errorReply;

    // serialNumber is the second field of the identity.
    explicit CommandInterpreter(MeterModel &meter,
                                const std::string &serialNumber = defaultSerialNumber);

    // While settingsConfirmed is false every setting is refused with the error reply and not
    // applied, as by a meter that does not accept them.
    Answer interpret(const std::string &line, bool settingsConfirmed = true);

    // The frequency as "FREQ?" reports it: the number in the unit last set, then the unit.
    static std::string frequencyText(const MeterModel &meter);

private:
    Answer query(const std::string &keyword);
    bool applySetting(const std::string &keyword, const std::string &argument);

    MeterModel &m_meter;
    std::string m_identity;
};
