// Prepares a template's timeline file ("Template.xml") for loading, once: it adds the element
// <Template>AbsPath</Template> under TimeLineProgram, which marks the file as prepared, and puts
// the template folder's path in place of the first "|?" marker of each line. The path is written
// XML-escaped into the decoded text and the file keeps its own encoding, so any folder name gives
// a valid file. A prepared file is not written again.
#pragma once

#include <string>
#include <string_view>

class CXmlHandle;

enum class FixupResult {
    AlreadyPrepared,  // nothing to do
    Prepared,         // the file was rewritten
    NotReadable,      // missing, not well formed, or not a TimeLineProgram document
    WriteFailed,      // prepared in memory but the file could not be written
};

// `folder` is the template folder without a trailing separator.
FixupResult PrepareTimeline(const std::u16string& timelinePath, std::u16string_view folder);

// The preparation of a timeline already read into a document (from the file, or from bytes in
// memory): Prepared when the document now holds the prepared text (nothing is written),
// AlreadyPrepared, or NotReadable for a document that is not well formed or not a timeline.
FixupResult PrepareTimelineDocument(CXmlHandle& timeline, std::u16string_view folder);

// The line rewrite on its own: in every line (ended by CR LF or LF) the first "|?" becomes
// `replacement`; lines are joined with CR LF.
std::u16string ReplaceFolderMarkers(std::u16string_view text, std::u16string_view replacement);
