// What the tools say when the project service refuses a project file: one line naming the file
// and the cause, in the shared words of a file that cannot be read when what is at the path
// tells it (a link to nothing or in a circle ...), else in the words of the service's refusal
// table, so that every tool names the same cause for the same file. The tools include it beside
// hubrix/Hubrix.h.
#pragma once

#include <string>

#include "ToolSupport.h"
#include "base/com/Bstr.h"
#include "hubrix/Hubrix.h"
#include "win/codepage.h"

namespace toolsupport {

// "<file> does not open: <reason>[ <detail>]" for the last LoadProject of the service.
inline std::string LoadRefusalLine(IHubrix* hubrix, const std::string& file) {
    Bstr detail;
    const HRESULT refusal = hubrix->GetLastRefusal(detail.Put());
    const char* text = HubrixRefusalText(refusal);
    std::string line =
        file + " does not open: " + ReadCause(file, text ? text : "the project service fails");
    if (!detail.View().empty()) line.append(" ").append(win::Utf16ToUtf8(detail.View()));
    return line;
}

}  // namespace toolsupport
