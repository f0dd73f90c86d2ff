/*
 * Builds the dvdauthor document as one string: a fixed head with the video and audio attributes,
 * one pgc element per title in the order of the list, and a fixed tail. Nothing is checked here,
 * so channels and language go in as given.
 */
#include "DvdauthorXml.h"

#include "base/xml/XmlEscape.h"
#include "factorion/DVDInterfaces.h"
#include "win/codepage.h"

std::string DvdauthorXml(const DvdAuthoring& authoring) {
    // Any value other than DVD_TV_PAL gives ntsc, and both video elements use the same format.
    const std::string format = authoring.tvStandard == DVD_TV_PAL ? "pal" : "ntsc";
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<dvdauthor>\n"
        "  <vmgm>\n"
        "    <menus>\n"
        "      <video format=\"" +
        format +
        "\"/>\n"
        "    </menus>\n"
        "  </vmgm>\n"
        "  <titleset>\n"
        "    <titles>\n"
        "      <video format=\"" +
        format +
        "\" aspect=\"16:9\" widescreen=\"nopanscan\"/>\n"
        "      <audio format=\"ac3\" channels=\"" +
        std::to_string(authoring.channels) + "\" samplerate=\"" +
        (authoring.sampleRate == 96000 ? "96khz" : "48khz") + "\" lang=\"" + authoring.language +
        "\"/>\n";
    for (const std::string& title : authoring.titles) {
        // The escaping works on UTF-16, so the path is converted there and back.
        const std::u16string escaped = EscapeXmlText(win::Utf8ToUtf16(title), true);
        xml += "      <pgc>\n        <vob file=\"" + win::Utf16ToUtf8(escaped) +
               "\"/>\n      </pgc>\n";
    }
    xml +=
        "    </titles>\n"
        "  </titleset>\n"
        "</dvdauthor>\n";
    return xml;
}
