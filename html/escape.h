// Text placed into markup: element text and double-quoted attribute values
// of HTML pages and of the XML files written beside them.
#pragma once

#include "foundation/strings.h"

// The text with "&", "<", ">" and "\"" written as character references, so
// that it reads back as the same text in element content and in a
// double-quoted attribute value, in HTML as in XML. Text without any of
// them is returned as it is, without a copy.
String markup_escape(Arena *arena, String text);
// The text with "\"" written as "&quot;" and every other byte as it is: an
// attribute value that may already hold character references (tag text
// keeps them as written) placed between double quotes. Text without a
// double quote is returned as it is, without a copy.
String attribute_quote_escape(Arena *arena, String text);
// markup_escape for XML files, which a parser must accept whatever a
// document holds: every character XML 1.0 cannot carry (control characters
// other than tab, line feed and carriage return; bytes that are no UTF-8,
// overlong forms and surrogates; U+FFFE and U+FFFF) becomes U+FFFD.
String xml_escape(Arena *arena, String text);
