// CYouTubeHelper speaks the video site's upload protocol for one run of the upload worker: the
// sign-in form and the token and site user taken from its answer, the Atom entry that describes
// the video, the request that asks the upload service for a session address, the session kept
// between the attempts of the run, the range query, the PUTs that carry the file's bytes in
// chunks (each answered with what the site then holds), and the player address in the site's
// final answer. docs/upload.md describes the scheme.
//
// Requests are described as heads (verb, address, headers, body length) for the HTTP layer to
// send. Every text is built whole. Nothing the helper logs holds the password, the token or the
// developer key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "HttpHandler.h"
#include "SiteAddress.h"
#include "UploadEntryInfo.h"
#include "UploadInfo.h"
#include "jqcontrols/HttpExchange.h"

// One request as the protocol builds it.
struct RequestHead {
    std::string verb;
    SiteAddress address;
    THttpHeaderList headers;   // in the order they are sent; "Host" first
    std::int64_t length = -1;  // body bytes announced; negative: no body
};

class CYouTubeHelper {
public:
    // The longest Atom entry the site takes, in bytes.
    static constexpr std::size_t kMaxEntryBytes = 64 * 1024;

    // `sourceName` is the application name sent at sign-in; the addresses are the sign-in and
    // upload services' (the uploader's settings).
    CYouTubeHelper(std::u16string sourceName, std::u16string developerKey, SiteAddress loginAddress,
                   SiteAddress uploadAddress);
    // A helper that also sends its requests, through `pHttpHandler` (not owned, not null).
    CYouTubeHelper(HttpHandler* pHttpHandler, std::u16string sourceName,
                   std::u16string developerKey, SiteAddress loginAddress,
                   SiteAddress uploadAddress);

    // The requests of a run; each answers 0 or -1 (logged) and leaves the handler's request
    // closed, except StartChunk, which leaves the PUT open for SendData and EndChunk.

    // Signs in and keeps the token and the site user. The account is kept for the run, so that
    // an expired token can be renewed.
    int Login(std::u16string_view account, std::u16string_view password);
    // Asks the upload service for a session address (the Location of its 200 answer). A 401
    // (expired token) signs in again once and repeats the request.
    int GetUploadUrlFromYouTube(const UploadEntryInfo& info, std::u16string_view filePath,
                                std::string& location);
    // Finds where the file's bytes go from: resumes the run's session where the site stands when
    // it can, else opens a new one. `start` == `fileSize` means the site already holds the whole
    // file: nothing more is sent, and EndRequest_ finishes with the site's answer.
    int StartRequest_(const UploadEntryInfo& info, std::u16string_view filePath,
                      std::uint32_t fileSize, std::uint32_t& start);
    // The range query: 0 with the byte to resume from (0 when the site holds nothing yet, the
    // file size when it holds all of it); -1 when the query failed (a new session may follow);
    // -2 when the site's range does not fit the file (the session is dropped).
    int GetUploadRange(std::uint32_t& start);
    // Opens the PUT that carries `length` bytes of the file from `start` on (a chunk) and sends
    // its head: 0, or -1 (the request closed).
    int StartChunk(std::uint32_t start, std::uint32_t length);
    // Sends bytes of the open chunk: the count, or -1 (the request is then closed).
    int SendData(const void* bytes, std::uint32_t count);
    // Ends the chunk and reads the site's answer: 0 with the bytes of the file the site now
    // holds (the file size after its final answer, which EndRequest_ then takes), or -1 when
    // the site refused the chunk or kept none of it.
    int EndChunk(std::uint32_t& held);
    // Finishes the upload: 0 when the site's final answer said the video was created.
    int EndRequest_();
    // The player address of the final answer; empty until EndRequest_ has read one.
    const std::string& PlayerUrl() const { return m_strPlayerUrl; }

    // The site's refusal of the last request of the sign-in, the upload service or the final
    // answer: its HTTP status and its reason, the first line of its answer (at most
    // kMaxReasonBytes, control characters as blanks; of a sign-in answer only an Error= or
    // YouTubeUser= line keeps its value). Status 0 while the last such request was not refused.
    struct SiteRefusal {
        std::int32_t status = 0;
        std::string reason;
    };
    static constexpr std::size_t kMaxReasonBytes = 200;
    const SiteRefusal& Refusal() const { return m_refusal; }
    // True when another attempt would meet the same refusal: the site found the request itself
    // wrong (400) or not allowed (403).
    bool RefusalIsFinal() const;

    // The sign-in form: "Email=...&Passwd=...&service=youtube&source=<source name>", each value's
    // UTF-8 bytes form-encoded.
    std::string MakeLoginForm(std::u16string_view account, std::u16string_view password) const;
    // The sign-in request for a form of `formLength` bytes.
    RequestHead LoginRequest(std::size_t formLength) const;
    // Takes the token from the answer's "Auth=" line and the site user from the "YouTubeUser="
    // line after it; a line ends at LF or CR. 0, or -1 (logged) when either is missing, empty,
    // not UTF-8 or holds a control character.
    int GetAuthTokenFromData(std::string_view answer);
    // The sign-in answer as it may be traced: only "YouTubeUser=" and "Error=" lines keep their
    // values; every other value (the token among them) reads "***".
    static std::string TraceableLoginAnswer(std::string_view answer);

    // The Atom entry for the video as UTF-8; empty (logged) when it would pass kMaxEntryBytes.
    static std::string MakeMetaDataXml(const UploadEntryInfo& info);
    // The text as UTF-8 character data: & < > ' and the quotation mark as entities.
    static std::string EscapeXmlText(std::u16string_view text);
    // The Slug header's value: the path's text after its last "/" or "\", as UTF-8 with control
    // bytes, bytes above 127 and "%" percent-encoded.
    static std::string SlugFromPath(std::u16string_view filePath);
    // The request to the upload service that opens a session, for an entry of `entryLength` bytes.
    RequestHead UploadUrlRequest(std::u16string_view filePath, std::size_t entryLength) const;

    // True when the run's session belongs to this site user, path and size, and has an address.
    bool CanResumeUpload(std::u16string_view filePath, std::uint32_t fileSize) const;
    // Starts the session over for the file: no address yet.
    void BeginNewUpload(std::u16string_view filePath, std::uint32_t fileSize);
    // Keeps the upload service's Location as the session address; false (the session keeps no
    // address) when ParseSiteAddress refuses it.
    bool SetUploadAddress(std::string_view location);
    // Asks the session how many bytes the site holds.
    RequestHead RangeQueryRequest() const;
    // The PUT that carries `length` bytes of the file from `start` on: with "Content-Range"
    // unless it carries the whole file.
    RequestHead UploadRequest(std::uint32_t start, std::uint32_t length) const;
    // The byte after the last one held for a 308 answer's "Range" value "bytes=0-N": N + 1,
    // which must lie inside the file. False for any other value.
    static bool ResumePositionFromRange(std::string_view range, std::uint32_t fileSize,
                                        std::uint32_t& start);
    // The address in the final answer's "media:player url='...'", entities resolved; empty
    // (logged) when there is none.
    static std::string GetPlayerUrl(std::string_view answer);

    const std::u16string& Token() const { return m_strToken; }
    const std::u16string& SiteUser() const { return m_strSiteUser; }
    const UploadInfo* Session() const { return m_pUploadInfo.get(); }

private:
    // The session's address; asserts that the session has one.
    const SiteAddress& SessionAddress() const;
    // Starts the request and adds its headers: 0; -1 when it cannot start, -2 when a header is
    // refused (the request closed).
    int OpenRequest(const RequestHead& head);
    // The log lines of a request's steps: the sign-in's, and the upload service's and session's.
    struct StepTexts;
    static const StepTexts kLoginTexts;
    static const StepTexts kServiceTexts;
    // Starts, sends and ends a request with its whole body: the answer's status, or -1 (logged,
    // the request closed).
    int Exchange(const char* function, const StepTexts& texts, const RequestHead& head,
                 std::string_view body);
    // The answer's body (at most HttpHandler::kMaxReply bytes); empty when it cannot be read.
    std::string ReadAnswer();
    // Signs in with the kept account.
    int SignIn();
    // Stores the player address of a final answer.
    void TakePlayerUrl(std::string_view answer);
    // Keeps a refused request's status and the first line of the site's answer.
    void Refused(std::int32_t status, std::string_view answer);

    HttpHandler* m_pHttpHandler = nullptr;
    std::u16string m_strAccount;
    std::u16string m_strPassword;
    std::string m_strPlayerUrl;
    // The site answered that it holds the whole file: EndRequest_ sends nothing more.
    bool m_bComplete = false;
    // The open chunk's first byte and the byte after its last.
    std::uint32_t m_uChunkStart = 0;
    std::uint32_t m_uChunkEnd = 0;

    std::u16string m_strSourceName;
    std::u16string m_strDeveloperKey;
    std::u16string m_strToken;
    std::u16string m_strSiteUser;
    SiteAddress m_loginAddress;
    SiteAddress m_uploadAddress;
    std::unique_ptr<UploadInfo> m_pUploadInfo;
    SiteRefusal m_refusal;
};
