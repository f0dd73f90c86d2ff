/*
 * Rewrites a timeline document so that it names its files by full path, and marks it so that this
 * happens once. The path-taking entry loads the file, hands the document to the in-memory step and
 * saves it only when that step reports Prepared. The in-memory step adds the mark first, then runs
 * the whole text through the line rewrite and parses the result back into the same document.
 */
#include "TimelineFixup.h"

#include "base/xml/XmlEscape.h"
#include "base/xml/XmlHandle.h"

namespace {
constexpr std::u16string_view kFolderMarker = u"|?";
}

std::u16string ReplaceFolderMarkers(std::u16string_view text, std::u16string_view replacement) {
    std::u16string result;
    result.reserve(text.size() + replacement.size() * 16);
    std::size_t start = 0;
    // The comparison includes the text's size so that a text ending in LF gets one more, empty,
    // line and keeps its final line break: "a" LF gives "a" CR LF, and an empty text stays empty.
    while (start <= text.size()) {
        std::size_t end = text.find(u'\n', start);
        const bool last = end == std::u16string_view::npos;
        if (last) end = text.size();
        std::u16string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        const std::size_t marker = line.find(kFolderMarker);
        if (marker == std::u16string_view::npos) {
            result.append(line);
        } else {
            result.append(line.substr(0, marker));
            result.append(replacement);
            result.append(line.substr(marker + kFolderMarker.size()));
        }
        if (last) break;
        result.append(u"\r\n");
        start = end + 1;
    }
    return result;
}

FixupResult PrepareTimeline(const std::u16string& timelinePath, std::u16string_view folder) {
    CXmlHandle timeline;
    if (!timeline.LoadFile(timelinePath.c_str())) return FixupResult::NotReadable;
    const FixupResult prepared = PrepareTimelineDocument(timeline, folder);
    if (prepared != FixupResult::Prepared) return prepared;
    return timeline.SaveFile(timelinePath.c_str()) ? FixupResult::Prepared
                                                   : FixupResult::WriteFailed;
}

FixupResult PrepareTimelineDocument(CXmlHandle& timeline, std::u16string_view folder) {
    if (!timeline.IsWellFormed()) return FixupResult::NotReadable;
    timeline.ResetAll();
    if (!timeline.FindElement(u"TimeLineProgram") || !timeline.EnterElement())
        return FixupResult::NotReadable;
    if (timeline.FindElement(u"Template")) return FixupResult::AlreadyPrepared;
    timeline.ResetLevel();
    // The document is changed from here on, so a caller must not save it when a later step answers
    // NotReadable.
    if (!timeline.SetElementDataByName(u"Template", u"AbsPath")) return FixupResult::NotReadable;

    // The marker stands directly before a file name, so the replacement has to bring the slash:
    // with the folder /t/A, "|?Music.mp3" becomes "/t/A/Music.mp3".
    std::u16string folderPath(folder);
    folderPath += u'/';
    const std::u16string prepared =
        ReplaceFolderMarkers(timeline.GetDocText(), EscapeXmlText(folderPath, true));
    // A marker inside the markup itself (not in a value) leaves a document that no longer reads.
    if (!timeline.SetDocString(prepared) || !timeline.IsWellFormed())
        return FixupResult::NotReadable;
    return FixupResult::Prepared;
}
