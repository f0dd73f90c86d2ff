// The text utilities of the HTTP code: base64, URL splitting and the web encodings.
#include <gtest/gtest.h>

#include "jqcontrols/Base64.h"
#include "jqcontrols/HttpText.h"

namespace {

// Runs the text functions on fixed inputs and compares the whole result, with no connection or
// shared state involved. Where a table of cases is used, SCOPED_TRACE adds the input to a failure,
// so the case can be found without a debugger.
TEST(Base64, EncodesGroupsWithAndWithoutPadding) {
    struct Case {
        const char* text;
        const char* padded;
        const char* unpadded;
    };
    // Three bytes fill a group of four characters, two leave one "=" and one leaves two. The last
    // text has ten bytes, three groups and one byte over, and its \xff shows that bytes above 127
    // are encoded unsigned.
    const Case cases[] = {
        {"abc", "YWJj", "YWJj"},
        {"ab", "YWI=", "YWI"},
        {"a", "YQ==", "YQ"},
        {"", "", ""},
        {"user:pa\xffss", "dXNlcjpwYf9zcw==", "dXNlcjpwYf9zcw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EncodeBase64(c.text), c.padded);
        // The second argument drops the padding and changes nothing else.
        EXPECT_EQ(EncodeBase64(c.text, true), c.unpadded);
    }
}

TEST(ParseURL, SplitsHttpAndHttpsUrls) {
    struct Case {
        const char* url;
        const char* authority;
        const char* host;
        const char* port;
        const char* path;
    };
    // A missing or empty port becomes "443" for https but stays empty for http, and a missing path
    // becomes "/". The authority keeps the port and brackets as written, while the host loses
    // both. User information ends at the last "@", so "a@b@[::1]:81" gives the host "::1".
    const Case cases[] = {
        {"https://example.com/a/b?c=d", "example.com", "example.com", "443", "/a/b?c=d"},
        {"http://host:8080", "host:8080", "host", "8080", "/"},
        {"HTTP://Host/x", "Host", "Host", "", "/x"},
        {"https://host:/x", "host:", "host", "443", "/x"},
        {"http://[::1]:8080/x", "[::1]:8080", "::1", "8080", "/x"},
        {"https://[fe80::1]/", "[fe80::1]", "fe80::1", "443", "/"},
        // A colon after the authority's end is part of the path, not a port.
        {"http://host/a:b", "host", "host", "", "/a:b"},
        {"http://host?q=a:b", "host?q=a:b", "host?q=a:b", "", "/"},
        // User information is no part of the host, nor of the authority a request names.
        {"https://user@example.com:8443/a", "example.com:8443", "example.com", "8443", "/a"},
        {"http://user:pass:word@host/", "host", "host", "", "/"},
        {"http://a@b@[::1]:81/x", "[::1]:81", "::1", "81", "/x"},
        {"http://host?mail=a@b", "host?mail=a@b", "host?mail=a@b", "", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        TParsedURL parts;
        ASSERT_TRUE(ParseURL(c.url, parts));
        EXPECT_EQ(parts.authority, c.authority);
        EXPECT_EQ(parts.host, c.host);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.path, c.path);
    }
}

TEST(ParseURL, RefusesOtherSchemesAndBrokenAddressLiterals) {
    for (const char* url : {"ftp://host/x", "host/x", "", "http:/host", "http://[::1/x",
                            "http://[::1]x/", "http://[]/"}) {
        SCOPED_TRACE(url);
        // Filled beforehand to show that a refused URL leaves the caller's host as it was.
        TParsedURL parts{"keep", "keep", "keep", "keep"};
        EXPECT_FALSE(ParseURL(url, parts));
        EXPECT_EQ(parts.host, "keep");
    }
}

TEST(WebEncodings, UrlEncodingKeepsItsSetAndEscapesTheRest) {
    EXPECT_EQ(URLEncode("a b&c"), "a+b%26c");
    EXPECT_EQ(URLEncode("AZaz09!$'()*-.@_"), "AZaz09!$'()*-.@_");
    // Escaping works on bytes, with upper-case hex digits: the two UTF-8 bytes of one letter
    // become "%C3%A9".
    EXPECT_EQ(URLEncode("=/\xc3\xa9~%"), "%3D%2F%C3%A9%7E%25");
    // The length is given because a string made from the bare literal would end at the zero byte.
    EXPECT_EQ(URLEncode(std::string("a\0b", 3)), "a%00b");
}

TEST(WebEncodings, FormEncodingKeepsOnlyLettersDigitsAndFourMarks) {
    EXPECT_EQ(FormURLEncode("p&ss=w+rd 1"), "p%26ss%3Dw%2Brd+1");
    EXPECT_EQ(FormURLEncode("AZaz09*-._"), "AZaz09*-._");
    // The marks "!$'()@" pass through URLEncode unchanged but are escaped here, so the two
    // functions are not interchangeable.
    EXPECT_EQ(FormURLEncode("!$'()@~/\xc3\xa9"), "%21%24%27%28%29%40%7E%2F%C3%A9");
}

TEST(WebEncodings, HtmlEncodingEscapesFourCharacters) {
    // The apostrophe is left alone, and the "&" of an entity just written is not escaped a second
    // time.
    EXPECT_EQ(HTMLEncode("<a href=\"x\">&'</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;'&lt;/a&gt;");
}

TEST(HeaderText, HelpersFindTheirParts) {
    EXPECT_EQ(EncodeSpaces("/a b/c d"), "/a%20b/c%20d");
    // Cuts at the last slash and drops it; text without a slash comes back whole.
    EXPECT_EQ(ExtractURLDir("http://h/a/b.xml"), "http://h/a");
    EXPECT_EQ(ExtractURLDir("nothing"), "nothing");
    EXPECT_EQ(TextAfterChar("Content-Length:  42 ", 1, ':'), "42");
    // The search begins at the given position, so starting at 3 passes over the first colon. A
    // missing character or a start beyond the end gives an empty text.
    EXPECT_EQ(TextAfterChar("a:b:c", 3, ':'), "c");
    EXPECT_EQ(TextAfterChar("abc", 1, ':'), "");
    EXPECT_EQ(TextAfterChar("abc", 9, 'c'), "");
    // Starting at 9 skips the digits of "1.1"; from 1 the run would be the "1" before the dot.
    EXPECT_EQ(FirstDigitRun("HTTP/1.1 407 Proxy", 9), "407");
    EXPECT_EQ(FirstDigitRun("HTTP/1.1 407", 1), "1");
    EXPECT_EQ(FirstDigitRun("no digits", 1), "");
    EXPECT_EQ(FirstDigitRun("12", 5), "");
}

}  // namespace
