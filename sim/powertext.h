#pragma once

#include <string>

// Number texts as the meter writes them: plain ASCII, "." as decimal point, no "-0.00".
namespace PowerText {

// "-23.57"
std::string fixed2(double value);
// "-23.57 dBm"
std::string dbm(double dbm);
// A level in watts with an SI prefix and three significant digits: "4.40 uW", "316 mW".
std::string watts(double dbm);
// A relative reading with its sign: "+0.03 dB".
std::string relativeDb(double db);
// A frequency without exponent or trailing zeros: "50", "2.4", "0.000001".
std::string frequency(double value);

} // namespace PowerText
