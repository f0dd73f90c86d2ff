/*
 * Checks that the document is well formed, then goes into its Template element and copies the
 * texts and parsed numbers out.
 */
#include "TemplateIni.h"

#include "base/resource/ResourceLibSettings.h"
#include "base/xml/XmlHandle.h"

bool ReadTemplateIni(CXmlHandle& document, TemplateIniFields& description) {
    if (!document.IsWellFormed()) return false;
    document.ResetAll();
    if (document.FindElement(u"Template") && document.EnterElement()) {
        description.alias = document.GetElementDataByName(kAliasElement);
        description.guid = document.GetElementDataByName(u"GUID");
        description.description = document.GetElementDataByName(u"Description");
        description.typeCaption = document.GetElementDataByName(u"TypeCaption");
        description.version = ParseSettingsNumber(document.GetElementDataByName(u"Version"));
        description.type = ParseSettingsNumber(document.GetElementDataByName(u"Type"));
        description.other = ParseSettingsNumber(document.GetElementDataByName(u"Other"));
    }
    // A document without a Template element also ends here: a new template object then keeps its
    // empty GUID, and the manager does not list it.
    return true;
}
