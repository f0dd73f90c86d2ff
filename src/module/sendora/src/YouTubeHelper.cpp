/*
 * Builds the request heads of a resumable video upload and reads the answers, without sending
 * anything itself. Calls build on each other through the members: GetAuthTokenFromData fills the
 * token and site user, UploadUrlRequest sends the token, BeginNewUpload ties the session to the
 * site user, and SetUploadAddress gives it the address that RangeQueryRequest and UploadRequest
 * assert. After a broken attempt, CanResumeUpload tells whether the kept session still fits, and
 * ResumePositionFromRange yields the start offset for UploadRequest.
 */
#include "YouTubeHelper.h"

#include <charconv>
#include <optional>
#include <utility>

#include "UploaderUtilities.h"
#include "base/xml/XmlEscape.h"
#include "jqcontrols/HttpText.h"
#include "win/codepage.h"

namespace {

constexpr std::string_view kAtomNamespace = "http://www.w3.org/2005/Atom";
constexpr std::string_view kMediaNamespace = "http://search.yahoo.com/mrss/";
constexpr std::string_view kSiteNamespace = "http://gdata.youtube.com/schemas/2007";
constexpr std::string_view kCategoryScheme = "http://gdata.youtube.com/schemas/2007/categories.cat";

// A line of an answer: the text after `name` at the start of a line, to the line's LF or CR.
struct LineValue {
    std::string_view value;
    std::size_t next;  // where the line after it begins (the answer's size when none follows)
};

// Takes the first line from `from` on that begins with `name`; the name in mid-line or in other
// letter case doesn't count. In "SID=1\nAuth=ab\r\nX=2", a search for "Auth=" from 0 yields "ab"
// and sets next to 15.
std::optional<LineValue> FindLineValue(std::string_view answer, std::size_t from,
                                       std::string_view name) {
    while (from < answer.size()) {
        const std::size_t feed = answer.find('\n', from);
        const std::size_t end = feed == std::string_view::npos ? answer.size() : feed;
        const std::string_view line = answer.substr(from, end - from);
        if (line.starts_with(name)) {
            std::string_view value = line.substr(name.size());
            value = value.substr(0, value.find('\r'));
            return LineValue{value, end == answer.size() ? end : end + 1};
        }
        from = end + 1;
    }
    return std::nullopt;
}

// A value the sign-in may keep: not empty, UTF-8, no control character.
std::optional<std::u16string> SignInValue(std::string_view value) {
    if (value.empty() || HasControlCharacter(value) || !win::IsValidUtf8(value))
        return std::nullopt;
    return win::Utf8ToUtf16(value);
}

// A percent sign is refused so that a % in the encoded name starts an escape. Bytes above 127 fail
// whether char is signed (negative, below the space) or unsigned (above the tilde).
bool IsSlugCharacter(char c) {
    return c >= ' ' && c <= '~' && c != '%';
}

THttpHeaderList HeadersWithHost(const SiteAddress& address) {
    return {{"Host", address.authority}};
}

}  // namespace

CYouTubeHelper::CYouTubeHelper(std::u16string sourceName, std::u16string developerKey,
                               SiteAddress loginAddress, SiteAddress uploadAddress)
    : m_strSourceName(std::move(sourceName)),
      m_strDeveloperKey(std::move(developerKey)),
      m_loginAddress(std::move(loginAddress)),
      m_uploadAddress(std::move(uploadAddress)) {}

std::string CYouTubeHelper::MakeLoginForm(std::u16string_view account,
                                          std::u16string_view password) const {
    // Each value is encoded by itself, since an & or = inside a password would otherwise read as
    // the start of another field.
    return "Email=" + FormURLEncode(win::Utf16ToUtf8(account)) +
           "&Passwd=" + FormURLEncode(win::Utf16ToUtf8(password)) +
           "&service=youtube&source=" + FormURLEncode(win::Utf16ToUtf8(m_strSourceName));
}

RequestHead CYouTubeHelper::LoginRequest(std::size_t formLength) const {
    RequestHead head{"POST", m_loginAddress, HeadersWithHost(m_loginAddress),
                     static_cast<std::int64_t>(formLength)};
    head.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    return head;
}

int CYouTubeHelper::GetAuthTokenFromData(std::string_view answer) {
    const std::optional<LineValue> auth = FindLineValue(answer, 0, "Auth=");
    const std::optional<std::u16string> token =
        auth ? SignInValue(auth->value) : std::optional<std::u16string>();
    if (!token) {
        SENDORA_LOG("CYouTubeHelper::GetAuthTokenFromData", u"Failed to get token from response.");
        return -1;
    }
    m_strToken = *token;
    // The search goes on from auth->next, so a YouTubeUser= line that stands before the Auth= line
    // is not found and the call returns -1.
    const std::optional<LineValue> user = FindLineValue(answer, auth->next, "YouTubeUser=");
    const std::optional<std::u16string> siteUser =
        user ? SignInValue(user->value) : std::optional<std::u16string>();
    if (!siteUser) {
        SENDORA_LOG("CYouTubeHelper::GetAuthTokenFromData",
                    u"Failed to get YouTube user name from response.");
        return -1;
    }
    m_strSiteUser = *siteUser;
    return 0;
}

// Masks by default: a line not listed here keeps its name up to the = and loses the rest, and a
// line without = becomes *** whole. "Auth=abc\r\nError=x" turns into "Auth=***\r\nError=x".
std::string CYouTubeHelper::TraceableLoginAnswer(std::string_view answer) {
    std::string traced;
    while (!answer.empty()) {
        const std::size_t feed = answer.find('\n');
        std::string_view line = answer.substr(0, feed);
        answer.remove_prefix(feed == std::string_view::npos ? answer.size() : feed + 1);
        const bool crlf = line.ends_with('\r');
        if (crlf) line.remove_suffix(1);
        if (line.starts_with("YouTubeUser=") || line.starts_with("Error=") || line.empty()) {
            traced += line;
        } else {
            const std::size_t equals = line.find('=');
            if (equals != std::string_view::npos) traced += line.substr(0, equals + 1);
            traced += "***";
        }
        if (crlf) traced += '\r';
        if (feed != std::string_view::npos) traced += '\n';
    }
    return traced;
}

std::string CYouTubeHelper::EscapeXmlText(std::u16string_view text) {
    // The leading :: is needed: inside the class the plain name finds this one-argument member and
    // hides the free function.
    return win::Utf16ToUtf8(::EscapeXmlText(text, true));
}

std::string CYouTubeHelper::MakeMetaDataXml(const UploadEntryInfo& info) {
    // These strings must be named locals, since pieces only holds views of them; a temporary put
    // straight into the array would be gone before the loop reads it.
    const std::string title = EscapeXmlText(info.strTitle);
    const std::string description = EscapeXmlText(info.strDesc);
    const std::string category = EscapeXmlText(info.strLable);
    const std::string keywords = EscapeXmlText(info.strKeywords);
    const std::string_view pieces[] = {"<?xml version='1.0' encoding='UTF-8'?><entry xmlns='",
                                       kAtomNamespace,
                                       "' xmlns:media='",
                                       kMediaNamespace,
                                       "' xmlns:yt='",
                                       kSiteNamespace,
                                       "'><media:group><media:title type='plain'>",
                                       title,
                                       "</media:title><media:description type='plain'>",
                                       description,
                                       "</media:description><media:category scheme='",
                                       kCategoryScheme,
                                       "'>",
                                       category,
                                       "</media:category><media:keywords>",
                                       keywords,
                                       "</media:keywords>",
                                       info.bPrivate ? "<yt:private/>" : "",
                                       "</media:group></entry>"};
    std::string entry;
    for (const std::string_view piece : pieces) entry += piece;
    // The limit counts UTF-8 bytes after escaping, so one & in a title costs five as &amp;.
    // Exactly 65536 bytes still pass. The empty result can't be mistaken for an entry, which holds
    // at least its fixed text.
    if (entry.size() > kMaxEntryBytes) {
        SENDORA_LOG("CYouTubeHelper::MakeMetaDataXml",
                    u"The video's meta data takes %u bytes, more than the site takes (%u).",
                    unsigned(entry.size()), unsigned(kMaxEntryBytes));
        return {};
    }
    return entry;
}

std::string CYouTubeHelper::SlugFromPath(std::u16string_view filePath) {
    const std::size_t separator = filePath.find_last_of(u"/\\");
    // With no separator the whole path is the name; a path ending in one gives an empty name.
    // "C:\clips\my 100%.avi" gives "my 100%25.avi": the space stays, the percent sign doesn't.
    const std::u16string_view name =
        separator == std::u16string_view::npos ? filePath : filePath.substr(separator + 1);
    return PercentEncode(win::Utf16ToUtf8(name), IsSlugCharacter, false);
}

RequestHead CYouTubeHelper::UploadUrlRequest(std::u16string_view filePath,
                                             std::size_t entryLength) const {
    RequestHead head{"POST", m_uploadAddress, HeadersWithHost(m_uploadAddress),
                     static_cast<std::int64_t>(entryLength)};
    head.headers.emplace_back("Authorization", "GoogleLogin auth=" + win::Utf16ToUtf8(m_strToken));
    head.headers.emplace_back("GData-Version", "2");
    head.headers.emplace_back("X-GData-Key", "key=" + win::Utf16ToUtf8(m_strDeveloperKey));
    head.headers.emplace_back("Content-Type", "application/atom+xml; charset=UTF-8");
    head.headers.emplace_back("Slug", SlugFromPath(filePath));
    return head;
}

// The null check comes first because the other tests read the session. The site user compared is
// the current one, so signing in as another user rules out resuming.
bool CYouTubeHelper::CanResumeUpload(std::u16string_view filePath, std::uint32_t fileSize) const {
    return m_pUploadInfo && m_pUploadInfo->siteUser == m_strSiteUser &&
           m_pUploadInfo->filePath == filePath && m_pUploadInfo->fileSize == fileSize &&
           !m_pUploadInfo->location.host.empty() && !m_pUploadInfo->location.path.empty();
}

// Call it after sign-in, as it copies the current site user. An existing UploadInfo is reused, so
// a pointer from Session() stays valid but shows the new file.
void CYouTubeHelper::BeginNewUpload(std::u16string_view filePath, std::uint32_t fileSize) {
    if (!m_pUploadInfo) m_pUploadInfo = std::make_unique<UploadInfo>();
    m_pUploadInfo->siteUser = m_strSiteUser;
    m_pUploadInfo->filePath = filePath;
    m_pUploadInfo->fileSize = fileSize;
    m_pUploadInfo->location = SiteAddress{};
}

bool CYouTubeHelper::SetUploadAddress(std::string_view location) {
    SENDORA_ASSERT_AS("CYouTubeHelper::SetUploadAddress", m_pUploadInfo != nullptr,
                      u"m_pUploadInfo.get() != NULL");
    std::optional<SiteAddress> address = ParseSiteAddress(location);
    m_pUploadInfo->location = address ? std::move(*address) : SiteAddress{};
    // Moving out of *address leaves the optional engaged, so this still reports whether the parse
    // succeeded.
    return address.has_value();
}

const SiteAddress& CYouTubeHelper::SessionAddress() const {
    SENDORA_ASSERT_AS("CYouTubeHelper::SessionAddress", m_pUploadInfo != nullptr,
                      u"m_pUploadInfo.get() != NULL");
    const SiteAddress& address = m_pUploadInfo->location;
    SENDORA_ASSERT_AS("CYouTubeHelper::SessionAddress", !address.host.empty(),
                      u"uploadInfo.host.size() > 0");
    SENDORA_ASSERT_AS("CYouTubeHelper::SessionAddress", !address.path.empty(),
                      u"uploadInfo.url.size() > 0");
    return address;
}

RequestHead CYouTubeHelper::RangeQueryRequest() const {
    const SiteAddress& address = SessionAddress();
    RequestHead head{"PUT", address, HeadersWithHost(address), 0};
    head.headers.emplace_back("Content-Range", "bytes */*");
    return head;
}

RequestHead CYouTubeHelper::UploadRequest(std::uint32_t start) const {
    const SiteAddress& address = SessionAddress();
    const std::uint32_t size = m_pUploadInfo->fileSize;
    // Zero is allowed apart so that an empty file passes, with length 0. Otherwise start < size
    // keeps the length positive and size - 1 from wrapping.
    SENDORA_ASSERT("CYouTubeHelper::UploadRequest", start == 0 || start < size);
    RequestHead head{"PUT", address, HeadersWithHost(address), std::int64_t{size} - start};
    head.headers.emplace_back("Content-Type", "application/octet-stream");
    // A whole upload sends no range. With size 1000 and start 400 the length is 600 and the header
    // reads "bytes 400-999/1000", its last position being inclusive.
    if (start > 0)
        head.headers.emplace_back("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                       std::to_string(size - 1) + "/" +
                                                       std::to_string(size));
    return head;
}

// Refuses a sign, trailing text or a number too large for 64 bits, and writes start only on
// success. For a 1000-byte file, "bytes=0-399" gives 400, "bytes=0-998" gives 999, and
// "bytes=0-999" is refused.
bool CYouTubeHelper::ResumePositionFromRange(std::string_view range, std::uint32_t fileSize,
                                             std::uint32_t& start) {
    constexpr std::string_view kHeld = "bytes=0-";
    if (!range.starts_with(kHeld)) return false;
    range.remove_prefix(kHeld.size());
    // Held in 64 bits so that a number beyond the 32-bit range isn't cut down to a position inside
    // the file. The test for fileSize 0 must precede fileSize - 1u, which would wrap to
    // 4294967295.
    std::uint64_t last = 0;
    const auto [end, error] = std::from_chars(range.data(), range.data() + range.size(), last);
    // The site holding the whole file answers 201, not 308: a range up to the file's end is no
    // place to resume from.
    if (range.empty() || error != std::errc() || end != range.data() + range.size() ||
        fileSize == 0 || last >= fileSize - 1u)
        return false;
    start = static_cast<std::uint32_t>(last + 1);
    return true;
}

// Searches the text without parsing XML, so the url attribute must directly follow media:player
// and use apostrophes. The first match wins.
std::string CYouTubeHelper::GetPlayerUrl(std::string_view answer) {
    constexpr std::string_view kMarker = "media:player url='";
    const std::size_t marker = answer.find(kMarker);
    if (marker == std::string_view::npos) {
        SENDORA_LOG("CYouTubeHelper::GetPlayerUrl", u"Can't find url.");
        return {};
    }
    const std::size_t begin = marker + kMarker.size();
    const std::size_t quote = answer.find('\'', begin);
    if (quote == std::string_view::npos) {
        SENDORA_LOG("CYouTubeHelper::GetPlayerUrl", u"");
        return {};
    }
    // Entities are resolved after the cut, so an escaped apostrophe inside the address doesn't end
    // it early.
    return win::Utf16ToUtf8(UnescapeXmlText(win::Utf8ToUtf16(answer.substr(begin, quote - begin))));
}
