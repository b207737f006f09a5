/*
 * Builds one entry from the given texts and the meter's settings at the moment of the call, so it
 * must run before a later request changes them.
 */
#include "replystate.h"

#include "commandinterpreter.h"
#include "escapes.h"
#include "metermodel.h"
#include "powertext.h"

std::string replyStateNote(const MeterModel &meter, const std::string &request,
                           const std::string &reply, const std::string &reading,
                           const std::string &display)
{
    std::string note = "request=" + encodeEscapes(request) + "\treply=" + encodeEscapes(reply);
    note += "\tfrequency=" + CommandInterpreter::frequencyText(meter);
    note += "\toffset=" + PowerText::fixed2(meter.offsetDb());
    note += std::string("\trelative=") + (meter.relative() ? "ON" : "OFF");
    note += "\taveraging=" + std::to_string(meter.averaging());
    note += std::string("\tunit=") + (meter.watts() ? "W" : "dBm");
    // An empty reading marks a reply without a measurement; both fields are then left out.
    if (!reading.empty())
        note += "\treading=" + reading + "\tdisplay=" + encodeEscapes(display);
    return note;
}
