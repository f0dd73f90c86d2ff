// Text routines of the document model: escaping for output, line-break conversions, trimming,
// the built-in entities, the encoding names an XML declaration may give, and the name
// comparison without regard to ASCII letter case. Other units (form files, the update check)
// call XMLEscapeText directly.
#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>

// The text ready for output: "&", "<", ">" and the double quote as entities, the apostrophe as
// "&apos;" when `escapeApostrophe` is set, and CR or LF as "&#10;" (a CR or LF right after one
// is taken into the same "&#10;").
QString XMLEscapeText(const QString& text, bool escapeApostrophe);

// Every CR LF pair and every lone CR becomes one LF.
QString XMLNormalizeLineBreaks(const QString& text);

// Every LF becomes CR LF.
QString XMLExpandLineBreaks(const QString& text);

// The text without TAB, LF, CR and space at both ends.
QString XMLTrim(const QString& text);

// The character of a built-in entity: the five of XML and the HTML 4.01 Latin-1 set ("nbsp" to
// "yuml"). Names match exactly, letter case included.
bool XMLLookupEntity(QStringView name, char16_t& character);

// The code page of an encoding name of the document model's table (23 names), matched without
// regard to ASCII letter case; false, with `codePage` untouched, for any other name.
bool EncodingToCodePage(const QString& name, std::int32_t& codePage);

// Names compare equal when they differ at most in the case of the ASCII letters A-Z.
bool XMLSameName(const QString& a, const QString& b);
bool XMLSameName(QStringView a, QStringView b);

// The text with A-Z turned into a-z and every other character kept.
QString XMLLowerAscii(const QString& text);
