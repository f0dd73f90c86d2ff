// The update service's reply: its fields, incomplete and malformed replies, several entries kept
// in the service's order, and the what's-new page with every text of the reply escaped.
#include <gtest/gtest.h>

#include "update/UpdateResponse.h"

namespace {

const QByteArray kReply = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Update>\n"
    "  <!-- a comment -->\n"
    "  <ExeUrl>https://updates.example/setup-2.1.exe</ExeUrl>\n"
    "  <Confirm>https://updates.example/confirm?id=7</Confirm>\n"
    "  <ExeSha256>9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08</ExeSha256>\n"
    "  <ExeSignature>c2lnbmF0dXJl</ExeSignature>\n"
    "  <Unknown>ignored</Unknown>\n"
    "  <WhatNews>\n"
    "    <Item><Version>2.1.0.0</Version><Text>Faster previews\nNew themes</Text></Item>\n"
    "    text between entries\n"
    "    <Item><Version>2.0.5</Version><Text>Fixes</Text></Item>\n"
    "    <Item><Version>2.3</Version><Text></Text></Item>\n"
    "  </WhatNews>\n"
    "</Update>\n");

TEST(UpdateResponse, ReadsEveryFieldAndKeepsTheEntriesInTheServicesOrder) {
    TUpdateResponse reply;
    ASSERT_TRUE(reply.LoadFromData(kReply));
    EXPECT_EQ(reply.ExeUrl, "https://updates.example/setup-2.1.exe");
    EXPECT_EQ(reply.Confirm, "https://updates.example/confirm?id=7");
    EXPECT_EQ(reply.ExeSha256, "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    EXPECT_EQ(reply.ExeSignature, "c2lnbmF0dXJl");
    // An assertion that stops the test, because the indexed reads below need three entries.
    ASSERT_EQ(reply.Versions.Count(), 3);
    EXPECT_EQ(reply.Versions.Items(0).Version, "2.1.0.0");
    EXPECT_EQ(reply.Versions.Items(0).Text, "Faster previews\nNew themes");
    EXPECT_EQ(reply.Versions.Items(1).Version, "2.0.5");
    EXPECT_EQ(reply.Versions.Items(2).Version, "2.3");
    // The first entry is the latest, as the service lists them.
    EXPECT_EQ(reply.LatestVersion(), "2.1.0.0");
}

// The root is called Reply and the entries I, where kReply uses Update and Item, so neither name
// may matter to the reader.
TEST(UpdateResponse, IncompleteRepliesReadAsEmptyFields) {
    struct Case {
        const char* xml;
        const char* exeUrl;
        int entries;
        const char* latest;
    };
    // An entry counts even when it has no Version: the fourth row gives one entry and an empty
    // latest version.
    const Case cases[] = {
        {"<Reply/>", "", 0, ""},
        {"<Reply><ExeUrl>https://a.example/s.exe</ExeUrl></Reply>", "https://a.example/s.exe", 0,
         ""},
        {"<Reply><WhatNews/></Reply>", "", 0, ""},
        {"<Reply><WhatNews><I><Text>only text</Text></I></WhatNews></Reply>", "", 1, ""},
        {"<Reply><WhatNews><I><Version>3.0</Version></I></WhatNews></Reply>", "", 1, "3.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        TUpdateResponse reply;
        ASSERT_TRUE(reply.LoadFromData(c.xml));
        EXPECT_EQ(reply.ExeUrl, c.exeUrl);
        // No row carries a Confirm or ExeSha256 element, so both must be empty whatever else was
        // read.
        EXPECT_TRUE(reply.Confirm.isEmpty());
        EXPECT_TRUE(reply.ExeSha256.isEmpty());
        EXPECT_EQ(reply.Versions.Count(), c.entries);
        EXPECT_EQ(reply.LatestVersion(), c.latest);
    }
}

TEST(UpdateResponse, MalformedOrEmptyRepliesFailAndClearWhatWasRead) {
    // The third text breaks off inside ExeUrl, after parsing has begun. The last has a declaration
    // and a comment but no root element, which XML requires.
    for (const char* xml : {"", "   ", "<Update><ExeUrl>x</Update>", "not xml at all",
                            "<?xml version=\"1.0\"?><!-- only a comment -->"}) {
        SCOPED_TRACE(xml);
        TUpdateResponse reply;
        // The good reply is loaded first, so the empty fields below show that a failed load clears
        // them and not merely that they were never filled.
        ASSERT_TRUE(reply.LoadFromData(kReply));
        EXPECT_FALSE(reply.LoadFromData(xml));
        EXPECT_TRUE(reply.ExeUrl.isEmpty());
        EXPECT_TRUE(reply.Confirm.isEmpty());
        EXPECT_TRUE(reply.ExeSignature.isEmpty());
        EXPECT_EQ(reply.Versions.Count(), 0);
    }
    // A null document is refused with false, like unreadable text.
    TUpdateResponse reply;
    EXPECT_FALSE(reply.LoadFromDocument(nullptr));
}

TEST(UpdateResponse, KeepsAtMostTheCappedNumberOfEntries) {
    QString xml = QStringLiteral("<U><WhatNews>");
    // Writes versions 1.0, 1.1 and so on, five more than the cap. The load still succeeds, and the
    // latest version 1.0 shows that the surplus is dropped from the end of the list, not from its
    // front.
    for (int i = 0; i < kMaxUpdateVersions + 5; ++i)
        xml += QStringLiteral("<I><Version>1.%1</Version></I>").arg(i);
    xml += QStringLiteral("</WhatNews></U>");
    TUpdateResponse reply;
    ASSERT_TRUE(reply.LoadFromData(xml.toUtf8()));
    EXPECT_EQ(reply.Versions.Count(), kMaxUpdateVersions);
    EXPECT_EQ(reply.LatestVersion(), "1.0");
}

TEST(UpdateResponse, HtmlTextEscapesMarkupCharacters) {
    // Each special character is replaced exactly once. In the second row `<` becomes `&lt;`, and
    // the ampersand of that new text is not escaped again to `&amp;lt;`.
    const std::pair<const char*, const char*> cases[] = {
        {"plain 1.2", "plain 1.2"},
        {"a < b & c > d", "a &lt; b &amp; c &gt; d"},
        {"\"quoted\" 'single'", "&quot;quoted&quot; &apos;single&apos;"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
    };
    for (const auto& [text, escaped] : cases) EXPECT_EQ(HtmlText(text), escaped) << text;
}

TEST(UpdateResponse, WhatsNewPageShowsVersionsAndLinesLiterally) {
    TUpdateVersionList versions;
    // The version is escaped as well as the text. The text has an empty line and one of two blanks
    // between its two real lines; neither becomes a list item, and no carriage return is left in
    // the page.
    versions.Add(QStringLiteral("2.0<img src=x onerror=alert(1)>"),
                 QStringLiteral("Use <b> & more\r\n\r\n  \nSecond \"line\""));
    // An entry without text keeps its heading and gets an empty list.
    versions.Add(QStringLiteral("1.9"), {});
    EXPECT_EQ(WhatsNewHtml(versions),
              "<h5><b>What&apos;s new:</b><br></h5>"
              "<h5>Version 2.0&lt;img src=x onerror=alert(1)&gt;:</h5>"
              "<ul><li>Use &lt;b&gt; &amp; more</li><li>Second &quot;line&quot;</li></ul>"
              "<h5>Version 1.9:</h5><ul></ul>");
}

TEST(UpdateResponse, OfferNamesOneOrSeveralNewVersions) {
    TUpdateResponse one;
    // The XML reader turns `a&amp;b` into `a&b`, and the page escapes it again. Without that
    // second step the page would hold a bare ampersand; escaping the undecoded text would give
    // `a&amp;amp;b`.
    ASSERT_TRUE(one.LoadFromData(QByteArrayLiteral(
        "<U><WhatNews><I><Version>2.0</Version><Text>a&amp;b</Text></I></WhatNews></U>")));
    EXPECT_EQ(UpdateOfferHtml(one),
              "<p><b>A new version is available. Would you like to update now?</b></p>" +
                  WhatsNewHtml(one.Versions));
    EXPECT_TRUE(UpdateOfferHtml(one).contains("<li>a&amp;b</li>"));
    TUpdateResponse several;
    ASSERT_TRUE(several.LoadFromData(kReply));
    // kReply has three entries, which selects the wording for several versions. Only the start is
    // compared.
    EXPECT_TRUE(UpdateOfferHtml(several).startsWith(
        "<p><b>New versions are available. You can update to the latest one."));
}

}  // namespace
