/*
 * Speaks the site's upload protocol over one HttpHandler: a sign-in, a request for an upload
 * session, then PUTs of file chunks whose answers tell what the site holds. Login keeps the token
 * that the session request carries. StartRequest_ resumes a known session or opens a new one and
 * gives the first byte to send; each chunk then runs through StartChunk, SendData and EndChunk,
 * and EndRequest_ tells whether the site confirmed the whole file. The steps share the token, the
 * session record, the bounds of the current chunk and the last refusal, and each HTTP request is
 * closed before the next one opens.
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

// XML compares namespace names character by character and fetches nothing from them, so these
// strings have to stay exactly as they are, scheme included.
constexpr std::string_view kAtomNamespace = "http://www.w3.org/2005/Atom";
constexpr std::string_view kMediaNamespace = "http://search.yahoo.com/mrss/";
constexpr std::string_view kSiteNamespace = "http://gdata.youtube.com/schemas/2007";
constexpr std::string_view kCategoryScheme = "http://gdata.youtube.com/schemas/2007/categories.cat";

// A line of an answer: the text after `name` at the start of a line, to the line's LF or CR.
struct LineValue {
    // A view into the searched answer, so the answer has to outlive it.
    std::string_view value;
    std::size_t next;  // where the line after it begins (the answer's size when none follows)
};

// Only a match at the start of a line counts, and the first one wins. In "SID=a\nAuth=b\r\n" the
// name "Auth=" gives the value "b" and next = 14, the size of the answer.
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
        // On a last line without LF this steps past the size, which ends the loop.
        from = end + 1;
    }
    return std::nullopt;
}

// A value the sign-in may keep: not empty, UTF-8, no control character.
std::optional<std::u16string> SignInValue(std::string_view value) {
    // The token later becomes part of an Authorization header, and headers are joined by CR LF: a
    // control character in it could break the header apart.
    if (value.empty() || HasControlCharacter(value) || !win::IsValidUtf8(value))
        return std::nullopt;
    return win::Utf8ToUtf16(value);
}

// The percent sign is not a plain slug character, because left as it is it would read as the start
// of an escape.
bool IsSlugCharacter(char c) {
    return c >= ' ' && c <= '~' && c != '%';
}

THttpHeaderList HeadersWithHost(const SiteAddress& address) {
    return {{"Host", address.authority}};
}

}  // namespace

// Sets no HTTP handler. Requests can be built and answers parsed without one, but OpenRequest
// asserts that it is there.
CYouTubeHelper::CYouTubeHelper(std::u16string sourceName, std::u16string developerKey,
                               SiteAddress loginAddress, SiteAddress uploadAddress)
    : m_strSourceName(std::move(sourceName)),
      m_strDeveloperKey(std::move(developerKey)),
      m_loginAddress(std::move(loginAddress)),
      m_uploadAddress(std::move(uploadAddress)) {}

// The log lines of the steps of one kind of request.
struct CYouTubeHelper::StepTexts {
    const char16_t* start;
    const char16_t* header;
    const char16_t* send;
    const char16_t* data;
    const char16_t* end;
};

// The initialisers follow the order of the StepTexts fields: start, header, send, data, end.
// Exchange picks the text by the step that failed, so swapping two of them would make the log name
// the wrong step.
const CYouTubeHelper::StepTexts CYouTubeHelper::kLoginTexts{
    u"Start http request failed.", u"AddHttpRequestHeader failed.", u"Send http request failed.",
    u"Send http request data failed.", u"End http request failed."};
const CYouTubeHelper::StepTexts CYouTubeHelper::kServiceTexts{
    u"StartHttpRequest() failed.", u"AddHttpRequestHeader failed.", u"SendHttpRequest failed.",
    u"SendHttpRequestData failed.", u"EndHttpRequest failed."};

// The handler is kept as a plain pointer and has to outlive the helper.
CYouTubeHelper::CYouTubeHelper(HttpHandler* pHttpHandler, std::u16string sourceName,
                               std::u16string developerKey, SiteAddress loginAddress,
                               SiteAddress uploadAddress)
    : CYouTubeHelper(std::move(sourceName), std::move(developerKey), std::move(loginAddress),
                     std::move(uploadAddress)) {
    SENDORA_ASSERT("CYouTubeHelper::CYouTubeHelper", pHttpHandler != NULL);
    m_pHttpHandler = pHttpHandler;
}

// Each value is encoded on its own before joining. A password such as "a&b=c" would otherwise end
// the Passwd field after "a" and add a field named b.
std::string CYouTubeHelper::MakeLoginForm(std::u16string_view account,
                                          std::u16string_view password) const {
    return "Email=" + FormURLEncode(win::Utf16ToUtf8(account)) +
           "&Passwd=" + FormURLEncode(win::Utf16ToUtf8(password)) +
           "&service=youtube&source=" + FormURLEncode(win::Utf16ToUtf8(m_strSourceName));
}

// `formLength` is the byte count of the encoded form, the same number Exchange announces when it
// sends the body.
RequestHead CYouTubeHelper::LoginRequest(std::size_t formLength) const {
    RequestHead head{"POST", m_loginAddress, HeadersWithHost(m_loginAddress),
                     static_cast<std::int64_t>(formLength)};
    head.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    return head;
}

// Answers 0 only when both the token and the site's user name were found. The token is stored
// before the user name is looked for, so on -1 a new token may already be in place: callers go by
// the result.
int CYouTubeHelper::GetAuthTokenFromData(std::string_view answer) {
    const std::optional<LineValue> auth = FindLineValue(answer, 0, "Auth=");
    const std::optional<std::u16string> token =
        auth ? SignInValue(auth->value) : std::optional<std::u16string>();
    if (!token) {
        SENDORA_LOG("CYouTubeHelper::GetAuthTokenFromData", u"Failed to get token from response.");
        return -1;
    }
    m_strToken = *token;
    // The search goes on from the line after Auth=, so a YouTubeUser= line counts only when it
    // follows the token.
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

// Masks what may be secret and keeps the shape of the answer, line ends included:
// "Auth=abc\r\nYouTubeUser=joe\r\n" becomes "Auth=***\r\nYouTubeUser=joe\r\n". A line without an
// equals sign becomes "***" as a whole, so an unknown line is hidden rather than shown.
std::string CYouTubeHelper::TraceableLoginAnswer(std::string_view answer) {
    std::string traced;
    while (!answer.empty()) {
        const std::size_t feed = answer.find('\n');
        std::string_view line = answer.substr(0, feed);
        answer.remove_prefix(feed == std::string_view::npos ? answer.size() : feed + 1);
        const bool crlf = line.ends_with('\r');
        if (crlf) line.remove_suffix(1);
        // Error= lines stay readable because SignIn passes the masked text to Refused, where the
        // first line becomes the reason of the refusal.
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
    // The leading :: picks the free function; without it the name would find this member instead.
    return win::Utf16ToUtf8(::EscapeXmlText(text, true));
}

// Gives the Atom entry that describes the video, or an empty string when it is too long. A
// finished entry is never empty, so callers can take empty as failure. The user's texts are
// escaped first, so that a title containing an angle bracket cannot open an element.
std::string CYouTubeHelper::MakeMetaDataXml(const UploadEntryInfo& info) {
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
    // Measured after escaping and conversion to UTF-8, so an ampersand in the title counts as five
    // bytes and an accented letter as two or more.
    if (entry.size() > kMaxEntryBytes) {
        SENDORA_LOG("CYouTubeHelper::MakeMetaDataXml",
                    u"The video's meta data takes %u bytes, more than the site takes (%u).",
                    unsigned(entry.size()), unsigned(kMaxEntryBytes));
        return {};
    }
    return entry;
}

// Both kinds of slash end a folder, so "C:\clips\my film.avi" gives "my film.avi" with its space
// kept. Characters beyond ASCII go out as their percent-encoded UTF-8 bytes, which keeps the
// header plain ASCII.
std::string CYouTubeHelper::SlugFromPath(std::u16string_view filePath) {
    const std::size_t separator = filePath.find_last_of(u"/\\");
    const std::u16string_view name =
        separator == std::u16string_view::npos ? filePath : filePath.substr(separator + 1);
    return PercentEncode(win::Utf16ToUtf8(name), IsSlugCharacter, false);
}

// Reads the token at the moment of the call. GetUploadUrlFromYouTube builds the request anew in
// each round, which is how a fresh sign-in reaches the second one.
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

// A session belongs to one site user, one path and one file size; a difference in any of them
// starts a new upload. The address has to be filled as well: BeginNewUpload, a refused address and
// a range that does not fit leave it empty, which rules the session out here.
bool CYouTubeHelper::CanResumeUpload(std::u16string_view filePath, std::uint32_t fileSize) const {
    return m_pUploadInfo && m_pUploadInfo->siteUser == m_strSiteUser &&
           m_pUploadInfo->filePath == filePath && m_pUploadInfo->fileSize == fileSize &&
           !m_pUploadInfo->location.host.empty() && !m_pUploadInfo->location.path.empty();
}

void CYouTubeHelper::BeginNewUpload(std::u16string_view filePath, std::uint32_t fileSize) {
    if (!m_pUploadInfo) m_pUploadInfo = std::make_unique<UploadInfo>();
    m_pUploadInfo->siteUser = m_strSiteUser;
    m_pUploadInfo->filePath = filePath;
    m_pUploadInfo->fileSize = fileSize;
    // Emptied before the site is asked for a new address, so that if the request fails no old
    // address stays paired with the new file.
    m_pUploadInfo->location = SiteAddress{};
}

// Needs the record that BeginNewUpload makes. An address ParseSiteAddress does not take leaves the
// location empty, so a later CanResumeUpload answers false.
bool CYouTubeHelper::SetUploadAddress(std::string_view location) {
    SENDORA_ASSERT_AS("CYouTubeHelper::SetUploadAddress", m_pUploadInfo != nullptr,
                      u"m_pUploadInfo.get() != NULL");
    std::optional<SiteAddress> address = ParseSiteAddress(location);
    m_pUploadInfo->location = address ? std::move(*address) : SiteAddress{};
    return address.has_value();
}

// The reference points into the session record and holds only as long as that record does. Calling
// this without a session address ends the process.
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

RequestHead CYouTubeHelper::UploadRequest(std::uint32_t start, std::uint32_t length) const {
    const SiteAddress& address = SessionAddress();
    const std::uint32_t size = m_pUploadInfo->fileSize;
    // The last test is written as a subtraction because start + length could wrap in 32 bits;
    // start < size is checked first, so size - start cannot.
    SENDORA_ASSERT("CYouTubeHelper::UploadRequest",
                   length > 0 && start < size && length <= size - start);
    RequestHead head{"PUT", address, HeadersWithHost(address), std::int64_t{length}};
    head.headers.emplace_back("Content-Type", "application/octet-stream");
    // The end of the range is inclusive: 400 bytes from 600 of a 1000-byte file give "bytes
    // 600-999/1000". A chunk of the whole file can only start at 0 and goes without the header.
    if (length < size)
        head.headers.emplace_back("Content-Range", "bytes " + std::to_string(start) + "-" +
                                                       std::to_string(start + length - 1) + "/" +
                                                       std::to_string(size));
    return head;
}

// Turns the last byte held into the next byte to send: "bytes=0-524287" for a file of 1000000
// bytes gives start 524288. On false, `start` is left as it was.
bool CYouTubeHelper::ResumePositionFromRange(std::string_view range, std::uint32_t fileSize,
                                             std::uint32_t& start) {
    constexpr std::string_view kHeld = "bytes=0-";
    if (!range.starts_with(kHeld)) return false;
    range.remove_prefix(kHeld.size());
    std::uint64_t last = 0;
    // The number has to fill the rest of the text, so "bytes=0-99x" is refused, and one too large
    // for 64 bits fails through `error`. The zero test below comes before fileSize - 1u, which
    // would wrap for an empty file. For 1000 bytes the highest last byte taken is 998.
    const auto [end, error] = std::from_chars(range.data(), range.data() + range.size(), last);
    // The site holding the whole file answers 201, not 308: a range up to the file's end is no
    // place to resume from.
    if (range.empty() || error != std::errc() || end != range.data() + range.size() ||
        fileSize == 0 || last >= fileSize - 1u)
        return false;
    // Fits 32 bits, since last + 1 is below fileSize here.
    start = static_cast<std::uint32_t>(last + 1);
    return true;
}

// A plain text search, not an XML parse: it finds the address only when the attribute directly
// follows the element name and stands in single quotes. Empty means that none was found.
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
    // The address is cut out of raw XML, so escapes such as the one for an ampersand are undone
    // before it is handed on.
    return win::Utf16ToUtf8(UnescapeXmlText(win::Utf8ToUtf16(answer.substr(begin, quote - begin))));
}

// Answers -1 when the request could not be started and -2 when its headers were not taken. A
// started request is closed here on failure, so callers close only after a 0.
int CYouTubeHelper::OpenRequest(const RequestHead& head) {
    SENDORA_ASSERT("CYouTubeHelper::OpenRequest", m_pHttpHandler != NULL);
    HttpRequestInfo info;
    info.host = win::Utf8ToUtf16(head.address.host);
    info.path = win::Utf8ToUtf16(head.address.path);
    info.verb = win::Utf8ToUtf16(head.verb);
    info.secure = head.address.secure;
    info.port = head.address.port;
    if (info.host.empty() || m_pHttpHandler->StartHttpRequest(info) != 0) return -1;
    std::string lines;
    // CR LF goes between headers only, not after the last: two headers give "Host: a\r\nSlug: b".
    for (const auto& [name, value] : head.headers)
        lines += (lines.empty() ? "" : "\r\n") + name + ": " + value;
    if (!lines.empty() && !m_pHttpHandler->AddHttpRequestHeader(win::Utf8ToUtf16(lines))) {
        m_pHttpHandler->CloseHttpRequest();
        return -2;
    }
    return 0;
}

// Runs one whole request and gives its HTTP status, whatever that is. The request is then still
// open, so that the caller can read headers and body, and the caller has to close it. On -1 it is
// closed already and the failed step is logged.
int CYouTubeHelper::Exchange(const char* function, const StepTexts& texts, const RequestHead& head,
                             std::string_view body) {
    // Made once, so all lines of an exchange carry this line number and the caller's function
    // name; the text alone tells which step failed.
    const LogSite site{SourceFileName(__FILE__), __LINE__, function};
    const int opened = OpenRequest(head);
    if (opened != 0) {
        WriteLog(site, opened == -1 ? texts.start : texts.header);
        return -1;
    }
    const char16_t* failure = nullptr;
    // The steps form a chain in which the first failure skips the rest. An empty body, as in the
    // range query, goes straight to the end of the request.
    if (m_pHttpHandler->SendHttpRequest(body.size()) != 0) {
        failure = texts.send;
    } else if (!body.empty() &&
               m_pHttpHandler->SendHttpRequestData(body.data(), std::uint32_t(body.size())) !=
                   std::int32_t(body.size())) {
        failure = texts.data;
    } else {
        WriteTraceLine(site, u"End Request.");
        if (m_pHttpHandler->EndHttpRequest() != 0) failure = texts.end;
    }
    if (failure) {
        WriteLog(site, failure);
        m_pHttpHandler->CloseHttpRequest();
        return -1;
    }
    const std::int32_t status = m_pHttpHandler->GetHttpRespStatusCode();
    if (status < 1) {
        WriteLog(site, u"GetRequestStatusCode Failed.");
        m_pHttpHandler->CloseHttpRequest();
        return -1;
    }
    WriteTraceLine(site, u"HTTP Resp Status Code = %u", unsigned(status));
    return status;
}

std::string CYouTubeHelper::ReadAnswer() {
    // ReadHttpRespData is given no size, so the buffer has to have the handler's own kReplyBuffer
    // length. A failed read and an empty body both come out as an empty string.
    std::string buffer(HttpHandler::kReplyBuffer, '\0');
    const std::int32_t read = m_pHttpHandler->ReadHttpRespData(buffer.data());
    buffer.resize(read > 0 ? std::size_t(read) : 0);
    return buffer;
}

// Account and password are kept because GetUploadUrlFromYouTube may have to sign in again in the
// middle of an upload.
int CYouTubeHelper::Login(std::u16string_view account, std::u16string_view password) {
    m_strAccount = account;
    m_strPassword = password;
    return SignIn();
}

int CYouTubeHelper::SignIn() {
    const std::string form = MakeLoginForm(m_strAccount, m_strPassword);
    // Cleared first, so that a connection failure does not leave the refusal of an earlier request
    // standing.
    m_refusal = {};
    const int status =
        Exchange("CYouTubeHelper::Login", kLoginTexts, LoginRequest(form.size()), form);
    if (status < 0) return -1;
    int result = -1;
    if (status != 200) {
        SENDORA_LOG("CYouTubeHelper::Login", u"Failed.");
        // The answer is masked before it becomes the reason, since the reason is kept beyond this
        // call.
        Refused(status, TraceableLoginAnswer(ReadAnswer()));
    } else if (const std::string answer = ReadAnswer(); answer.empty()) {
        SENDORA_LOG("CYouTubeHelper::Login", u"Invalid receive length[%d]", 0);
    } else {
        const std::u16string traced = win::Utf8ToUtf16(TraceableLoginAnswer(answer));
        SENDORA_TRACE("CYouTubeHelper::Login", u"Client Login Resp :\n%s", traced.c_str());
        result = GetAuthTokenFromData(answer);
        if (result != 0) SENDORA_LOG("CYouTubeHelper::Login", u"GetAuthTokenFromData failed.");
    }
    // Exchange left the request open for all the branches above; this is the one place that closes
    // it.
    m_pHttpHandler->CloseHttpRequest();
    return result;
}

// Posts the entry and takes the session's address from the Location header of a 200. It sends at
// most two requests: a 401, then a sign-in that works, then the same entry with the new token. A
// second 401 ends in -1.
int CYouTubeHelper::GetUploadUrlFromYouTube(const UploadEntryInfo& info,
                                            std::u16string_view filePath, std::string& location) {
    constexpr const char* kFunction = "CYouTubeHelper::GetUploadUrlFromYouTube";
    const std::string entry = MakeMetaDataXml(info);
    if (entry.empty()) return -1;
    const std::u16string traced = win::Utf8ToUtf16(entry);
    SENDORA_TRACE(kFunction, u"Video Meta Data XML:\n%s\n", traced.c_str());
    for (bool signedInAgain = false;; signedInAgain = true) {
        m_refusal = {};
        const int status =
            Exchange(kFunction, kServiceTexts, UploadUrlRequest(filePath, entry.size()), entry);
        if (status < 0) return -1;
        if (status == 200) {
            std::u16string value;
            // Header and body are read before the request is closed, here and in the refusal path
            // below.
            const bool found = m_pHttpHandler->QueryHttpRespHeader(u"Location", value) == 0;
            m_pHttpHandler->CloseHttpRequest();
            if (!found) {
                SENDORA_LOG(kFunction, u"QueryHttpRespLocationHeader failed.");
                return -1;
            }
            location = win::Utf16ToUtf8(value);
            return 0;
        }
        SENDORA_LOG(kFunction, u"HTTP Resp Status Code = %u", unsigned(status));
        const std::string answer = ReadAnswer();
        m_pHttpHandler->CloseHttpRequest();
        Refused(status, answer);
        if (!answer.empty()) {
            const std::u16string content = win::Utf8ToUtf16(answer);
            SENDORA_LOG(kFunction, u"Response Content:\n %s", content.c_str());
        }
        // A refused token (expired): a fresh sign-in, then the request once more.
        if (status == 401 && !signedInAgain) {
            SENDORA_LOG(kFunction, u"The token was refused; signing in again.");
            // SignIn sets m_refusal afresh. When it fails, the refusal left behind is that of the
            // sign-in, or none if no status came, and no longer the 401.
            if (SignIn() == 0) continue;
        }
        SENDORA_LOG(kFunction, u"GetUploadUrlFromYouTube failed.");
        return -1;
    }
}

// Answers 0 with `start` set to the next byte wanted, -1 when the query failed, and -2 when the
// session was dropped. StartRequest_ opens a new session at once after -1 but ends the attempt
// after -2.
int CYouTubeHelper::GetUploadRange(std::uint32_t& start) {
    constexpr const char* kFunction = "CYouTubeHelper::GetUploadRange";
    start = 0;
    const int status = Exchange(kFunction, kServiceTexts, RangeQueryRequest(), {});
    if (status < 0) return -1;
    int result = 0;
    if (status == 308) {
        std::u16string range;
        if (m_pHttpHandler->QueryHttpRespHeader(u"range", range) != 0) {
            // No Range: the site holds nothing of the file yet; the session goes on from 0.
            SENDORA_TRACE(kFunction, u"no range header: resuming from 0");
        } else {
            SENDORA_TRACE(kFunction, u"get range header[%s]", range.c_str());
            if (!ResumePositionFromRange(win::Utf16ToUtf8(range), m_pUploadInfo->fileSize, start)) {
                // The site claims bytes the file does not have: the session is of no use.
                SENDORA_LOG(kFunction, u"GetUploadRange failed. Range [%s] does not fit the file.",
                            range.c_str());
                // The empty address makes CanResumeUpload refuse this session, so the next attempt
                // on the same record asks for a new one.
                m_pUploadInfo->location = SiteAddress{};
                start = 0;
                result = -2;
            } else {
                SENDORA_TRACE(kFunction, u"get upload resume position %u", start);
            }
        }
    } else if (status == 201) {
        // The site holds the whole file: its answer is the final one.
        SENDORA_TRACE(kFunction, u"The site holds the whole file.");
        TakePlayerUrl(ReadAnswer());
        // A start equal to the file size is how StartRequest_ learns that nothing is left to send.
        start = m_pUploadInfo->fileSize;
    } else {
        SENDORA_LOG(kFunction, u"GetUploadRange failed. Error Code: [%d].", status);
        result = -1;
    }
    m_pHttpHandler->CloseHttpRequest();
    return result;
}

// Comes before the first chunk of each attempt. On 0, `start` is the first byte to send, and when
// it equals the file size the upload already counts as complete. If a 262144-byte chunk was
// acknowledged before the connection broke, the next attempt gets 262144 here and sends from
// there.
int CYouTubeHelper::StartRequest_(const UploadEntryInfo& info, std::u16string_view filePath,
                                  std::uint32_t fileSize, std::uint32_t& start) {
    constexpr const char* kFunction = "CYouTubeHelper::StartRequest_";
    if (!m_pUploadInfo) m_pUploadInfo = std::make_unique<UploadInfo>();
    // Reset for each attempt, so that EndRequest_ cannot answer from an earlier upload.
    m_bComplete = false;
    start = 0;
    bool resumed = false;
    if (CanResumeUpload(filePath, fileSize)) {
        const int range = GetUploadRange(start);
        if (range == -2) return -1;
        resumed = range == 0;
    }
    if (!resumed) {
        start = 0;
        BeginNewUpload(filePath, fileSize);
        std::string location;
        if (GetUploadUrlFromYouTube(info, filePath, location) != 0) return -1;
        if (!SetUploadAddress(location)) {
            SENDORA_LOG(kFunction, u"The upload service gave an address that is not taken.");
            return -1;
        }
    }
    if (start == fileSize) {
        m_bComplete = true;
        return 0;
    }
    if (start > 0) SENDORA_TRACE(kFunction, u"Resuming a upload from %u/%u.", start, fileSize);
    return 0;
}

// Opens the PUT and announces `length` bytes. On 0 the request stays open, and the caller sends
// exactly that many bytes through SendData before calling EndChunk. On -1 nothing is left open.
int CYouTubeHelper::StartChunk(std::uint32_t start, std::uint32_t length) {
    if (OpenRequest(UploadRequest(start, length)) != 0) return -1;
    if (m_pHttpHandler->SendHttpRequest(length) != 0) {
        m_pHttpHandler->CloseHttpRequest();
        return -1;
    }
    // EndChunk holds the site's answer against these bounds; the end is exclusive.
    m_uChunkStart = start;
    m_uChunkEnd = start + length;
    return 0;
}

// A short send counts as a failure, as the announced length could no longer be met. The request is
// closed then, so EndChunk must not follow a -1.
int CYouTubeHelper::SendData(const void* bytes, std::uint32_t count) {
    if (m_pHttpHandler->SendHttpRequestData(bytes, count) == std::int32_t(count)) return count;
    SENDORA_TRACE("CYouTubeHelper::SendData", u"SendHttpRequestData failed.");
    m_pHttpHandler->CloseHttpRequest();
    return -1;
}

// Ends the PUT and sets `held` to what the site has, which is where the next chunk starts; on -1
// `held` is unchanged. The site may keep less than was sent: for a chunk from 262144 to 524288,
// "bytes=0-393215" gives held = 393216, and the rest goes out again.
int CYouTubeHelper::EndChunk(std::uint32_t& held) {
    constexpr const char* kFunction = "CYouTubeHelper::EndChunk";
    const std::uint32_t fileSize = m_pUploadInfo->fileSize;
    if (m_uChunkEnd == fileSize)
        SENDORA_TRACE(kFunction, u"Finish Uploading Video File To YouTube.");
    if (m_pHttpHandler->EndHttpRequest() != 0) {
        m_pHttpHandler->CloseHttpRequest();
        return -1;
    }
    const std::int32_t status = m_pHttpHandler->GetHttpRespStatusCode();
    SENDORA_TRACE(kFunction, u"HTTP Resp Status Code = %u", unsigned(status));
    m_refusal = {};
    int result = -1;
    if (status == 201) {
        TakePlayerUrl(ReadAnswer());
        m_bComplete = true;
        held = fileSize;
        result = 0;
    } else if (status == 308) {
        // What the site holds now: at least a byte of this chunk, none past it.
        std::u16string range;
        std::uint32_t next = 0;
        // Requiring progress keeps the caller from sending the same bytes forever, and the upper
        // bound refuses bytes that were not sent. A range up to the file's end fails as well,
        // since a whole file is confirmed by 201.
        if (m_pHttpHandler->QueryHttpRespHeader(u"range", range) == 0 &&
            ResumePositionFromRange(win::Utf16ToUtf8(range), fileSize, next) &&
            next > m_uChunkStart && next <= m_uChunkEnd) {
            held = next;
            result = 0;
        } else {
            SENDORA_LOG(kFunction, u"The site kept none of the bytes sent. Range [%s].",
                        range.c_str());
        }
    } else {
        SENDORA_LOG(kFunction, u"The site refused the bytes sent. Error Code: [%d].", status);
        // A status of 0 or less is no answer from the site, so no refusal is recorded and
        // RefusalIsFinal stays false.
        if (status > 0) Refused(status, ReadAnswer());
    }
    m_pHttpHandler->CloseHttpRequest();
    return result;
}

// Sends nothing. It reports whether a 201 was seen, either by EndChunk or by the range query in
// StartRequest_.
int CYouTubeHelper::EndRequest_() {
    if (m_bComplete) return 0;
    SENDORA_LOG("CYouTubeHelper::EndRequest_",
                u"The uploading finished but not file created in server.");
    return -1;
}

// True for 400 and 403 only. A 500, a 401 or no refusal at all (status 0) gives false.
bool CYouTubeHelper::RefusalIsFinal() const {
    return m_refusal.status == 400 || m_refusal.status == 403;
}

// Keeps the status and the first line of the answer as a short one-line reason. An answer that
// starts with a line break gives an empty reason.
void CYouTubeHelper::Refused(std::int32_t status, std::string_view answer) {
    const std::string_view line = answer.substr(0, answer.find_first_of("\r\n"));
    std::string reason(line.substr(0, kMaxReasonBytes));
    // A cut through a UTF-8 sequence drops the sequence.
    if (line.size() > kMaxReasonBytes) {
        // Continuation bytes (binary 10xxxxxx) go first, then the lead byte before them. A cut
        // inside E2 82 AC that leaves E2 82 drops both. A character that ends exactly at the cut
        // goes too, while an ASCII byte stays.
        while (!reason.empty() && (static_cast<unsigned char>(reason.back()) & 0xC0) == 0x80)
            reason.pop_back();
        if (!reason.empty() && static_cast<unsigned char>(reason.back()) >= 0xC0) reason.pop_back();
    }
    // The cast keeps bytes above 0x7F, parts of UTF-8 sequences, from comparing as negative and
    // being blanked.
    for (char& c : reason)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    m_refusal = {status, std::move(reason)};
}

void CYouTubeHelper::TakePlayerUrl(std::string_view answer) {
    // Cleared first, so that an empty answer or one without an address does not leave the address
    // of an earlier video.
    m_strPlayerUrl.clear();
    if (answer.empty()) return;
    const std::u16string traced = win::Utf8ToUtf16(answer);
    // EndChunk and GetUploadRange both come here after a 201, and both trace under the name
    // EndRequest_.
    SENDORA_TRACE("CYouTubeHelper::EndRequest_", u"Upload Resp :\n%s", traced.c_str());
    m_strPlayerUrl = GetPlayerUrl(answer);
    const std::u16string player = win::Utf8ToUtf16(m_strPlayerUrl);
    SENDORA_TRACE("CYouTubeHelper::EndRequest_", u"Player url: %s", player.c_str());
}
