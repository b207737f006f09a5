#pragma once

// Reading the plain decimal numbers that data files and drop texts are made of, fast, to exactly
// the value QString::toDouble gives for them.

// Longer numbers are never plain; numbers in a data set are far shorter.
constexpr int PlainNumberLength = 40;

// Reads [begin, end) when it is a plain decimal number (optional sign, digits with an optional
// point, optional exponent, surrounding ASCII white space) that std::from_chars and
// QString::toDouble read to the same bits. Anything else, and any value that is not a normal
// number or a plain zero, gives false: it is left to QString::toDouble.
bool readPlainNumber(const char *begin, const char *end, double &value);
