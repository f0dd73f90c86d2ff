// A theme's description as its folder's Template.ini gives it: the Template element's name, GUID,
// description, category caption and numbers. The template object reads it from the file; the
// reading itself works on any document, so that it can be tried on bytes in memory too.
#pragma once

#include <string>

#include "win/comlite.h"

class CXmlHandle;

// The element that holds the template's name. "Alians" is the spelling of every Template.ini and
// of the elements the template object's Save writes for its callers to read back: kept on purpose.
inline constexpr const char16_t* kAliasElement = u"Alians";

struct TemplateIniFields {
    std::u16string alias;
    std::u16string guid;
    std::u16string description;
    std::u16string typeCaption;
    INT version = 0;
    INT type = 0;
    INT other = 0;
};

// Reads a Template.ini's document into `description` when the document has a Template element
// (else `description` stays as it was). False when the document is not well formed.
bool ReadTemplateIni(CXmlHandle& document, TemplateIniFields& description);
