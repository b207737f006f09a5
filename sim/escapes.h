#pragma once

#include <string>

// Decodes the C escapes of the control language: \n, \r, \t, \0, \\ and \xHH (two hex digits).
// Returns false for an unknown escape or a lone backslash at the end.
bool decodeEscapes(const std::string &text, std::string &bytes);
