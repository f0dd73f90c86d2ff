// Theme template folders for tests, written into a scratch folder.
#pragma once

#include <filesystem>
#include <string>

#include "testsupport/ScratchFolder.h"
#include "win/codepage.h"

using testsupport::WidePath;

// The numbers are kept as text so that a test can also write what is not a number, such as "12abc"
// or an empty version. The values go into the XML unescaped, so a "<" or "&" in one would break
// the document.
struct TemplateDescription {
    std::string alias = "Holiday";
    std::string guid = "{11111111-2222-3333-4444-555555555555}";
    std::string type = "3";
    std::string typeCaption = "Travel";
    std::string version = "2";
    std::string other = "7";
};

// Template.ini in UTF-8.
inline std::string DescriptionText(const TemplateDescription& d) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Template>\r\n<Alians>" + d.alias +
           "</Alians>\r\n<GUID>" + d.guid +
           "</GUID>\r\n<Description>A trip</Description>\r\n"
           "<TypeCaption>" +
           d.typeCaption + "</TypeCaption>\r\n<Version>" + d.version + "</Version>\r\n<Type>" +
           d.type + "</Type>\r\n<Other>" + d.other + "</Other>\r\n</Template>\r\n";
}

// The second clip has two markers on one line, of which the line rewrite replaces the first and
// leaves "|?b.jpg" as it is. None of the named files is written, and the tests still expect a
// folder with this timeline to be valid.
inline const char* kTimeline =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<TimeLineProgram>\n"
    "<Clip Path=\"|?Music.mp3\"/>\n"
    "<Clip Path=\"|?a.jpg\" Second=\"|?b.jpg\"/>\n"
    "<Plain>no marker</Plain>\n"
    "</TimeLineProgram>\n";

// A template folder with a description, a timeline and, optionally, a thumbnail.
inline std::filesystem::path MakeTemplateFolder(const std::filesystem::path& folder,
                                                const TemplateDescription& description,
                                                bool withTimeline = true) {
    std::filesystem::create_directories(folder);
    testsupport::WriteFileBytes(folder / "Template.ini", DescriptionText(description));
    // Passing false leaves the folder without a Template.xml, either as the case under test or
    // because the caller writes its own.
    if (withTimeline) testsupport::WriteFileBytes(folder / "Template.xml", kTimeline);
    return folder;
}
