#pragma once

#include "faultcontrol.h"

#include <string>

// Writes one of the meter's own lines ("RETURN:FREQ 2.4GHz\n") in a dialect: in another letter
// case (the display text of a measurement excepted, which the panel shows as it stands), with
// the frequency in bare hertz, with blanks and a carriage return before the line end, after the
// lead bytes. A line without its "\n" is left as it stands.
std::string inDialect(const std::string &line, const FaultControl::Dialect &dialect);
