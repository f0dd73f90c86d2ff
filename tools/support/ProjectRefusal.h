// What the tools say when the project service refuses a project file: one line naming the file
// and the cause, in the shared words of a file that cannot be read when what is at the path
// tells it (a link to nothing or in a circle ...), else in the words of the service's refusal
// table, and for a theme that does not load the template library's reason with the file at
// fault, so that every tool names the same cause for the same file; and when the service opened
// a damaged file with what it could read, one line saying what was left out. The tools include
// it beside hubrix/Hubrix.h and patternum/Patternum.h.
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

// OutputOverInputRefusal when writing `output` would write over the project's own file
// `projectFile` (none when empty) or a file its timeline reads; empty when it would not.
inline std::string OutputRefusal(IHubrix* hubrix, const std::string& projectFile,
                                 const std::string& output) {
    Bstr input;
    const std::u16string project = win::Utf8ToUtf16(projectFile);
    if (hubrix->FindInputFile(project.c_str(), win::Utf8ToUtf16(output).c_str(), input.Put()) !=
        S_OK)
        return {};
    return OutputOverInputRefusal(output, win::Utf16ToUtf8(input.View()));
}

// "<file> opens without what it cannot read: the file is damaged: line 33: <why>; 1 of its 8
// items is left out" after a LoadProject that opened a damaged file (S_FALSE); empty when the
// last load found no damage.
inline std::string LeftOutLine(IHubrix* hubrix, const std::string& file) {
    INT line = 0;
    INT items = 0;
    Bstr why;
    if (hubrix->GetLastDamage(&line, &items, why.Put()) != S_OK) return {};
    INT opened = 0;
    hubrix->GetClipCount(&opened);
    std::string text = file + " opens without what it cannot read: " +
                       HubrixRefusalText(HUBRIX_E_PROJECT_DAMAGED) + " line " +
                       std::to_string(line) + ": " + win::Utf16ToUtf8(why.View()) + "; ";
    if (items == 0) return text + "no item of its storyboard is left out with it";
    return text + std::to_string(items) + " of its " + std::to_string(opened + items) +
           (items == 1 ? " items is left out" : " items are left out");
}

}  // namespace toolsupport
