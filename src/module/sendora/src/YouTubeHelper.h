// CYouTubeHelper speaks the video site's upload protocol for one run of the upload worker: the
// sign-in form and the token and site user taken from its answer, the Atom entry that describes
// the video, the request that asks the upload service for a session address, the session kept
// between the attempts of the run, the range query and the PUT that carries the file's bytes, and
// the player address in the site's final answer. docs/upload.md describes the scheme.
//
// Requests are described as heads (verb, address, headers, body length) for the HTTP layer to
// send. Every text is built whole. Nothing the helper logs holds the password, the token or the
// developer key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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
    // The PUT that carries the file's bytes from `start` on (start < size, or 0).
    RequestHead UploadRequest(std::uint32_t start) const;
    // The byte to resume from for a 308 answer's "Range" value "bytes=0-N": N + 1, which must lie
    // inside the file. False for any other value.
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

    std::u16string m_strSourceName;
    std::u16string m_strDeveloperKey;
    std::u16string m_strToken;
    std::u16string m_strSiteUser;
    SiteAddress m_loginAddress;
    SiteAddress m_uploadAddress;
    std::unique_ptr<UploadInfo> m_pUploadInfo;
};
