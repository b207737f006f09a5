#pragma once

#include <QString>

// Text from outside the program (the instrument's identity, its display text) made safe inside
// XML or HTML, as element text or a quoted attribute: the five special characters become
// entities, and every character XML 1.0 cannot hold at all (control characters other than tab,
// line feed and carriage return, a lone surrogate, U+FFFE and U+FFFF) becomes U+FFFD.
QString markupEscaped(const QString &text);
