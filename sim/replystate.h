#pragma once

#include <string>

class MeterModel;

// One entry of the --states file, without the time it went out: the request a reply answers,
// the reply's bytes, and what the meter held when it made the reply (frequency with its unit,
// offset, relative mode, averaging count, power unit and, for a reading, the level it measured
// and the display text). Fields are "name=value", tab-separated; request and reply are escaped.
std::string replyStateNote(const MeterModel &meter, const std::string &request,
                           const std::string &reply, const std::string &reading = {},
                           const std::string &display = {});
