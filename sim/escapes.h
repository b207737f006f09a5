#pragma once

#include <string>

// Decodes the C escapes of the control language: \n, \r, \t, \0, \\ and \xHH (two hex digits).
// Returns false for an unknown escape or a lone backslash at the end.
bool decodeEscapes(const std::string &text, std::string &bytes);

// The reverse, for records that hold one entry a line: a line end, tab, backslash or other
// control byte becomes its escape (\0, \n, \r, \t, \\, else \xHH); other bytes, UTF-8
// included, stay as they are.
std::string encodeEscapes(const std::string &bytes);
