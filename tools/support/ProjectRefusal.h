// What the tools say when the project service refuses a project file: one line naming the file
// and the cause, in the shared words of a file that cannot be read when what is at the path
// tells it (a link to nothing or in a circle ...), else in the words of the service's refusal
// table, and for a theme that does not load the template library's reason with the file at
// fault, so that every tool names the same cause for the same file. The tools include it beside
// hubrix/Hubrix.h and patternum/Patternum.h.
#pragma once

#include <string>

#include "ToolSupport.h"
#include "base/com/Bstr.h"
#include "hubrix/Hubrix.h"
#include "patternum/Patternum.h"
#include "win/codepage.h"

namespace toolsupport {

// "<file> does not open: <reason>[ <detail>][; <why the theme does not load>]" for the last
// LoadProject of the service.
inline std::string LoadRefusalLine(IHubrix* hubrix, const std::string& file) {
    Bstr detail;
    const HRESULT refusal = hubrix->GetLastRefusal(detail.Put());
    const char* text = HubrixRefusalText(refusal);
    std::string line =
        file + " does not open: " + ReadCause(file, text ? text : "the project service fails");
    if (!detail.View().empty()) line.append(" ").append(win::Utf16ToUtf8(detail.View()));
    Bstr faultFile;
    const HRESULT themeFault = hubrix->GetLastThemeFault(faultFile.Put());
    const std::u16string why = TemplateFaultText(themeFault, faultFile.View());
    if (!why.empty()) line.append("; ").append(win::Utf16ToUtf8(why));
    return line;
}

}  // namespace toolsupport
