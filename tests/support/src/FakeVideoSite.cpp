/*
 * Runs a small web site on loopback that tests can sign in to, upload videos to in resumable
 * pieces, and ask for a category feed and a signed update. The constructor makes the update,
 * starts one server or two, and then releases the connection handlers. Each connection runs
 * through Serve into Dispatch, which checks the host and picks a handler by path. SignIn issues
 * the tokens that StartUpload checks, and StartUpload creates the video whose id names the session
 * that Session then fills. The handlers share one State whose changing members are guarded by a
 * mutex, and tests read copies of the recorded requests and videos.
 */
#include "testsupport/FakeVideoSite.h"

#include "SiteHttp.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

namespace testsupport {

using namespace sitehttp;

namespace {

constexpr std::string_view kLoginPath = "/youtube/accounts/ClientLogin";
constexpr std::string_view kUploadPath = "/resumable/feeds/api/users/default/uploads";
constexpr std::string_view kSessionPath = "/upload/session/";
constexpr std::string_view kAtomNamespace = "http://www.w3.org/2005/Atom";
constexpr std::string_view kMediaNamespace = "http://search.yahoo.com/mrss/";
constexpr std::string_view kSiteNamespace = "http://gdata.youtube.com/schemas/2007";
constexpr std::string_view kCategoryScheme = "http://gdata.youtube.com/schemas/2007/categories.cat";
// Upper bound for bodies that Dispatch reads whole. Session bodies do not pass through it and are
// bounded by kMaxVideo instead.
constexpr std::size_t kMaxFormOrEntry = 64 * 1024;
constexpr std::size_t kMaxVideo = std::size_t{1} << 30;
// Session receives a body in steps of this size and pauses after each, so slowMilliseconds counts
// per piece: a body of 100000 bytes takes four steps, three full ones and one of 1696 bytes.
constexpr std::size_t kPiece = 32768;

struct Category {
    const char* term;
    // Already escaped for XML, because Feed copies it into an attribute without escaping it again.
    const char* label;    // as written in the feed
    const char* regions;  // null: neither browsable nor assignable
};

// Feed lists these in this order. StartUpload compares the unescaped category of an entry with
// term, so "Film" is accepted and the label "Film & Animation" is not.
constexpr Category kCategories[] = {
    {"Film", "Film &amp; Animation", "AU BR CA DE FR GB US"},
    {"Music", "Music", "AU BR CA DE FR GB US"},
    {"Comedy", "Comedy", "CA DE GB US"},
    {"Education", "Education", "DE FR GB US"},
    {"Movies", "Movies", nullptr},
    {"Trailers", "Trailers", nullptr},
};

// Writes two lower-case digits per byte, high half first, so 0x5a becomes "5a". The update
// signature covers this exact text, so a change of letter case would change the signed message.
std::string Hex(const unsigned char* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

// The text is twice as long as the byte count given: RandomHex(24) returns 48 digits. Throws when
// the generator fails rather than returning predictable bytes.
std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> random(bytes);
    if (RAND_bytes(random.data(), static_cast<int>(bytes)) != 1)
        throw std::runtime_error("fake video site: no random bytes");
    return Hex(random.data(), bytes);
}

std::string Base64(std::string_view bytes) {
    // EVP_EncodeBlock writes four characters for every three bytes begun, plus a closing zero byte
    // that its result does not count. For a 64-byte signature the buffer is 4 * 22 + 1 = 89
    // characters, and the resize below leaves 88.
    std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    encoded.resize(static_cast<std::size_t>(length));
    return encoded;
}

// Character data of the entry: no markup, and "&" only as one of the five entities.
std::optional<std::string> UnescapeXml(std::string_view text) {
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
    std::string plain;
    while (!text.empty()) {
        if (text.front() == '<' || text.front() == '>') return std::nullopt;
        if (text.front() != '&') {
            plain += text.front();
            text.remove_prefix(1);
            continue;
        }
        bool known = false;
        // Each entity is replaced once and the result is not scanned again, so "&amp;lt;" gives
        // the text "&lt;" and not "<".
        for (const auto& [entity, c] : kEntities) {
            if (text.starts_with(entity)) {
                plain += c;
                text.remove_prefix(entity.size());
                known = true;
                break;
            }
        }
        // An "&" that begins none of the five entities refuses the whole text. That includes
        // numeric references such as "&#38;".
        if (!known) return std::nullopt;
    }
    return plain;
}

// Both first and last are inclusive, so a range holds last - first + 1 bytes.
struct ContentRange {
    std::size_t first = 0, last = 0, size = 0;
};

// "bytes F-L/S" with F <= L < S.
std::optional<ContentRange> ParseContentRange(std::string_view text) {
    constexpr std::string_view kBytes = "bytes ";
    const std::size_t dash = text.find('-');
    const std::size_t over = text.find('/');
    // With the prefix present, the dash lies behind it, and over lies behind the dash; both keep
    // the substring lengths below from wrapping around. For "bytes 0-99/200" the dash is at 7 and
    // the slash at 10, which gives 0, 99 and 200.
    if (!text.starts_with(kBytes) || dash == std::string_view::npos ||
        over == std::string_view::npos || over < dash)
        return std::nullopt;
    const auto first = ParseSize(text.substr(kBytes.size(), dash - kBytes.size()));
    const auto last = ParseSize(text.substr(dash + 1, over - dash - 1));
    const auto size = ParseSize(text.substr(over + 1));
    if (!first || !last || !size || *first > *last || *last >= *size) return std::nullopt;
    return ContentRange{*first, *last, *size};
}

}  // namespace

// Owned jointly by the site object and the connection handlers, so it lives as long as the last of
// them. The options, the authorities and the update are set before a handler gets past its wait
// and are read without a lock.
struct FakeVideoSite::State {
    FakeVideoSiteOptions options;
    std::string mainAuthority;
    // The same text as mainAuthority unless redirectSessions starts a second server. Dispatch
    // relies on this equality to tell whether sessions have a server of their own.
    std::string sessionAuthority;

    // The update key and the setup it signs, fixed at the start.
    std::shared_ptr<EVP_PKEY> updateKey;
    std::string publicKey;
    std::string setup;
    std::string setupSha256;
    std::string setupSignature;

    // Guards the members below it. It is not recursive, so code that holds it must not call
    // TakeFailure or Record, which lock it themselves. Release it before receiving or sleeping, or
    // one slow upload would hold up the other connections.
    mutable std::mutex mutex;
    std::vector<SiteRequest> requests;
    // Entries are appended and not removed, so an index stays valid for the life of the site. A
    // reference does not survive the release of the lock, since another upload may make the vector
    // reallocate.
    std::vector<SiteVideo> videos;
    std::map<std::string, bool> tokens;  // token -> still valid
    int tokensIssued = 0;
    // Starts at fail5xx and is shared by StartUpload and Session, so failures are used up in the
    // order the requests come, whichever of the two they reach.
    int failuresLeft = 0;
    // Set when the first long body is cut, so that the retry and later uploads run through.
    bool dropped = false;
    std::ofstream requestLog;

    const char* Scheme() const { return options.plainHttp ? "http://" : "https://"; }
    std::string SetupName() const { return "QuellarySetup-" + options.updateVersion + ".run"; }

    void MakeUpdate();
    void Serve(ServerConnection& connection, const std::string& authority);
    Response Dispatch(ServerConnection& connection, Request& request, const std::string& authority);
    Response SignIn(const Request& request);
    Response StartUpload(const Request& request);
    Response Session(ServerConnection& connection, Request& request);
    Response Feed() const;
    Response Update() const;
    std::string FinalEntry(const SiteVideo& video) const;
    bool TakeFailure();
    void Record(const Request& request);
    // Sleeps without the mutex. Session calls it after each full piece, and Serve hands it to
    // ServeConnection as the beforeAnswer hook.
    void Pause() const {
        if (options.slowMilliseconds > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(options.slowMilliseconds));
    }
    std::filesystem::path VideoFile(const std::string& id, const char* suffix) const {
        return options.folder / "videos" / (id + suffix);
    }
};

// The order matters: the hash is taken from the finished setup, the signature covers the hash, and
// tampering comes last. Called once from the constructor, before a server exists, so it needs no
// lock.
void FakeVideoSite::State::MakeUpdate() {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key) throw std::runtime_error("fake video site: no Ed25519 key");
    updateKey.reset(key, EVP_PKEY_free);
    unsigned char raw[32];
    std::size_t rawLength = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key, raw, &rawLength) != 1 || rawLength != 32)
        throw std::runtime_error("fake video site: no public key");
    publicKey.assign(reinterpret_cast<char*>(raw), rawLength);

    // A small shell program that installs nothing, padded with bytes of every value.
    setup = "#!/bin/sh\n# Quellary setup " + options.updateVersion + " (test build)\nexit 0\n";
    // 131 is odd, so every run of 256 steps passes through all 256 byte values; the first are 7,
    // 138 and 13. The setup thus holds zero bytes and line ends, which a client that treats it as
    // text would damage.
    for (int i = 0; i < 70000; ++i) setup += static_cast<char>((i * 131 + 7) & 0xff);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned digestLength = 0;
    EVP_Digest(setup.data(), setup.size(), digest, &digestLength, EVP_sha256(), nullptr);
    setupSha256 = Hex(digest, digestLength);

    // The signed text is three lines, each closed by a newline: a fixed heading, the version and
    // the hash in hex. A verifier must rebuild it byte for byte. Signing the version along with
    // the hash ties this setup to this version.
    const std::string message =
        "Quellary-Update\n" + options.updateVersion + "\n" + setupSha256 + "\n";
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
    unsigned char signature[64];
    std::size_t signatureLength = sizeof signature;
    // Ed25519 hashes the message itself, so no digest is named and the message is signed in one
    // call. signatureLength goes in as the size of the buffer and comes back as the number of
    // bytes written.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(context.get(), signature, &signatureLength,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
        throw std::runtime_error("fake video site: cannot sign the setup");
    setupSignature = Base64(std::string_view(reinterpret_cast<char*>(signature), signatureLength));
    // Done after hashing and signing: the announced hash and signature still fit each other, but
    // the served bytes no longer match the hash. The length stays the same, so a client has to
    // compute the hash to notice.
    if (options.tamperSetup) setup.back() = static_cast<char>(setup.back() ^ 0x5a);
}

// Uses up one planned failure if any is left. With fail5xx at 2, the first two requests that ask
// here are answered with 503 and the third goes through.
bool FakeVideoSite::State::TakeFailure() {
    std::lock_guard lock(mutex);
    if (failuresLeft <= 0) return false;
    --failuresLeft;
    return true;
}

void FakeVideoSite::State::Record(const Request& request) {
    // bodyReceived counts the bytes that really came in, so for an upload that was cut it is
    // smaller than the announced length. A "-" stands for a request without Content-Range.
    SiteRequest record{request.method, request.target,
                       request.Has("content-range") ? request.Header("content-range") : "-",
                       request.bodyReceived};
    std::lock_guard lock(mutex);
    // The log line and the list entry are written under one lock, so both keep the same order. The
    // flush lets a test read the file while the site is still running.
    if (requestLog.is_open()) {
        requestLog << record.method << '\t' << record.target << '\t' << record.contentRange << '\t'
                   << record.bodyBytes << '\n';
        requestLog.flush();
    }
    requests.push_back(std::move(record));
}

void FakeVideoSite::State::Serve(ServerConnection& connection, const std::string& authority) {
    ServeHooks hooks;
    // The hooks keep a reference to authority, so the string must outlive the ServeConnection
    // call. The constructor's handler passes a member of State, which does.
    hooks.dispatch = [this, &authority](ServerConnection& peer, Request& request) {
        return Dispatch(peer, request, authority);
    };
    hooks.record = [this](const Request& request, const Response&) { Record(request); };
    hooks.beforeAnswer = [this] { Pause(); };
    ServeConnection(connection, hooks);
}

Response FakeVideoSite::State::Dispatch(ServerConnection& connection, Request& request,
                                        const std::string& authority) {
    // The comparison is exact, port included, so a client that sends a session request with the
    // main server's Host is refused when the two servers differ.
    if (request.Header("host") != authority)
        return Answer(400, "Bad Request", "Host must be " + authority + "\n");
    const bool sessions = authority == sessionAuthority;
    // Handled ahead of ReadBody because Session takes its body from the connection piece by piece;
    // a video may be far larger than kMaxFormOrEntry.
    if (request.path.starts_with(kSessionPath)) {
        if (!sessions) return Answer(404, "Not Found");
        if (request.method != "PUT") return Answer(405, "Method Not Allowed");
        return Session(connection, request);
    }
    // A separate session server answers nothing but session paths. With a single server the
    // authorities are equal, and the request goes on to the paths below.
    if (sessions && sessionAuthority != mainAuthority) return Answer(404, "Not Found");

    // Every other request has a small body, read whole.
    if (auto refused = ReadBody(connection, request, kMaxFormOrEntry)) return *refused;

    if (request.path == kLoginPath) {
        if (request.method != "POST") return Answer(405, "Method Not Allowed");
        return SignIn(request);
    }
    if (request.path == kUploadPath) {
        if (request.method != "POST") return Answer(405, "Method Not Allowed");
        return StartUpload(request);
    }
    if (request.method != "GET") return Answer(405, "Method Not Allowed");
    if (request.path == "/categories.cat") return Feed();
    if (request.path == "/update") return Update();
    if (request.path == "/setup/" + SetupName()) {
        Response response = Answer(200, "OK", setup);
        response.contentType = "application/octet-stream";
        return response;
    }
    if (request.path == "/confirm") return Answer(200, "OK", "confirmed\n");
    // The query must be exactly "v=" and the id, as FinalEntry writes it in the player address. A
    // video that is still incomplete gets the same 404 as an unknown one.
    if (request.path == "/watch") {
        std::lock_guard lock(mutex);
        for (const SiteVideo& video : videos) {
            if (request.query == "v=" + video.id && video.complete) {
                Response page =
                    Answer(200, "OK",
                           "<html><body><h1>" + EscapeXml(video.title) + "</h1></body></html>\n");
                page.contentType = "text/html; charset=UTF-8";
                return page;
            }
        }
    }
    return Answer(404, "Not Found");
}

Response FakeVideoSite::State::SignIn(const Request& request) {
    if (!Lower(request.Header("content-type")).starts_with("application/x-www-form-urlencoded"))
        return Answer(400, "Bad Request", "Error=BadRequest\n");
    const auto parsed = ParseForm(request.body);
    if (!parsed) return Answer(400, "Bad Request", "Error=BadRequest\n");
    std::map<std::string, std::string> fields;
    for (const auto& [name, value] : *parsed) {
        // emplace does not replace an existing key, so a field given twice is refused instead of
        // one value silently winning.
        if (!fields.emplace(name, value).second)
            return Answer(400, "Bad Request", "Error=BadRequest\n");
    }
    // Indexing the map creates an empty value for an absent field, so a missing field and an empty
    // one are treated alike here.
    if (fields["service"] != "youtube" || fields["source"].empty())
        return Answer(400, "Bad Request", "Error=BadRequest\n");
    if (fields["Email"] != options.account || fields["Passwd"] != options.password)
        return Answer(403, "Forbidden", "Error=BadAuthentication\n");
    const std::string token = RandomHex(24);
    {
        std::lock_guard lock(mutex);
        // With expireToken the first token is handed out like any other but stored as expired.
        // StartUpload then answers 401 with Error=TokenExpired, and the token of a second sign-in
        // works.
        tokens[token] = !(options.expireToken && tokensIssued == 0);
        ++tokensIssued;
    }
    const char* end = options.crlfLines ? "\r\n" : "\n";
    // Of the three random values only the Auth token is kept; SID and LSID are stored nowhere, and
    // the site does not ask for them later.
    return Answer(200, "OK",
                  std::string("SID=") + RandomHex(16) + end + "LSID=" + RandomHex(16) + end +
                      "Auth=" + token + end + "YouTubeUser=" + options.siteUser + end);
}

Response FakeVideoSite::State::StartUpload(const Request& request) {
    // Comes before every check, so even a request with a bad token can use up a planned failure.
    if (TakeFailure()) return Answer(503, "Service Unavailable", "try again later\n");
    const std::string authorization = request.Header("authorization");
    constexpr std::string_view kScheme = "GoogleLogin auth=";
    if (!authorization.starts_with(kScheme)) {
        Response refused = Answer(401, "Unauthorized", "Error=NoToken\n");
        refused.headers.emplace_back("WWW-Authenticate", "GoogleLogin realm=\"uploads\"");
        return refused;
    }
    {
        // The lock covers the lookup and each use of the iterator, since a sign-in on another
        // connection may be adding a token.
        std::lock_guard lock(mutex);
        const auto token = tokens.find(authorization.substr(kScheme.size()));
        if (token == tokens.end() || !token->second) {
            Response refused =
                Answer(401, "Unauthorized",
                       token == tokens.end() ? "Error=UnknownToken\n" : "Error=TokenExpired\n");
            refused.headers.emplace_back("WWW-Authenticate", "GoogleLogin realm=\"uploads\"");
            return refused;
        }
    }
    if (request.Header("x-gdata-key") != "key=" + options.developerKey)
        return Answer(403, "Forbidden", "Error=InvalidDeveloperKey\n");
    if (request.Header("gdata-version") != "2")
        return Answer(400, "Bad Request", "GData-Version must be 2\n");
    if (Lower(request.Header("content-type")) != "application/atom+xml; charset=utf-8")
        return Answer(400, "Bad Request", "Content-Type must be application/atom+xml\n");
    const std::string slug = request.Header("slug");
    if (slug.empty() || slug.find('/') != std::string::npos)
        return Answer(400, "Bad Request", "Slug must name the file\n");

    // The entry, piece by piece in the layout docs/upload.md gives.
    SiteVideo video;
    std::string_view entry = request.body;
    // Consumes the piece when the entry begins with it and otherwise leaves the entry untouched.
    // That is what allows an optional element to be tried.
    const auto expect = [&entry](std::string_view piece) {
        if (!entry.starts_with(piece)) return false;
        entry.remove_prefix(piece.size());
        return true;
    };
    // Takes everything up to the closing tag, unescapes it and steps past the tag. UnescapeXml
    // refuses "<" and ">", so an unexpected element inside the text makes the entry malformed.
    const auto text = [&entry](std::string_view end, std::string& into) {
        const std::size_t found = entry.find(end);
        if (found == std::string_view::npos) return false;
        const auto plain = UnescapeXml(entry.substr(0, found));
        if (!plain) return false;
        into = *plain;
        entry.remove_prefix(found + end.size());
        return true;
    };
    const std::string head = "<?xml version='1.0' encoding='UTF-8'?><entry xmlns='" +
                             std::string(kAtomNamespace) + "' xmlns:media='" +
                             std::string(kMediaNamespace) + "' xmlns:yt='" +
                             std::string(kSiteNamespace) + "'><media:group>";
    const std::string category = "<media:category scheme='" + std::string(kCategoryScheme) + "'>";
    // The && chain runs from left to right, each call consuming its part of the entry, and stops
    // at the first mismatch. The order here is therefore the required order of the elements, and
    // even different quotes or extra white space are refused.
    const bool wellFormed = expect(head) && expect("<media:title type='plain'>") &&
                            text("</media:title>", video.title) &&
                            expect("<media:description type='plain'>") &&
                            text("</media:description>", video.description) && expect(category) &&
                            text("</media:category>", video.category) &&
                            expect("<media:keywords>") && text("</media:keywords>", video.keywords);
    // Optional: if the element is absent nothing is consumed, and the closing tags below are still
    // next in line.
    video.isPrivate = wellFormed && expect("<yt:private/>");
    // Nothing may follow the closing tag, not even a newline.
    if (!wellFormed || !expect("</media:group></entry>") || !entry.empty())
        return Answer(400, "Bad Request", "the entry does not follow the upload scheme\n");
    if (video.title.empty()) return Answer(400, "Bad Request", "the entry has no title\n");
    const bool assignable =
        std::any_of(std::begin(kCategories), std::end(kCategories),
                    [&video](const Category& c) { return c.regions && video.category == c.term; });
    if (!assignable) return Answer(400, "Bad Request", "unknown or unassignable category\n");

    video.entry = request.body;
    video.slug = slug;
    {
        std::lock_guard lock(mutex);
        char id[16];
        // The number comes from the count of videos, the first being QV0001. It has to be taken
        // under the same lock as the push_back, or two uploads starting together could get the
        // same id.
        std::snprintf(id, sizeof id, "QV%04zu", videos.size() + 1);
        video.id = id;
        videos.push_back(video);
    }
    if (!options.folder.empty()) {
        std::ofstream(VideoFile(video.id, ".xml"), std::ios::binary) << video.entry;
        // Creates an empty file, or empties one left from an earlier run, because Session opens it
        // for appending.
        std::ofstream(VideoFile(video.id, ".video"), std::ios::binary);
    }
    Response response = Answer(200, "OK");
    // The id appears in the path and again as upload_id, and Session checks both. The first upload
    // gets "/upload/session/QV0001?upload_id=QV0001&kind=video" on the session authority.
    response.headers.emplace_back("Location", Scheme() + sessionAuthority +
                                                  std::string(kSessionPath) + video.id +
                                                  "?upload_id=" + video.id + "&kind=video");
    return response;
}

// Session calls this with the mutex held, so it must not lock. The watch address names the main
// server even when the video was sent to the session server.
std::string FakeVideoSite::State::FinalEntry(const SiteVideo& video) const {
    return "<?xml version='1.0' encoding='UTF-8'?><entry xmlns='" + std::string(kAtomNamespace) +
           "' xmlns:media='" + std::string(kMediaNamespace) + "' xmlns:yt='" +
           std::string(kSiteNamespace) + "'><id>tag:" + Lower(mainAuthority) +
           ",2008:video:" + video.id + "</id><title>" + EscapeXml(video.title) +
           "</title><media:group><media:player url='" + Scheme() + mainAuthority +
           "/watch?v=" + video.id + "'/><yt:videoid>" + video.id +
           "</yt:videoid></media:group></entry>";
}

// Answers three kinds of PUT: a query for the state, a body that is the whole file, and a piece
// with Content-Range. The checks come before any change to the video, so a refused request leaves
// the upload where it stood.
Response FakeVideoSite::State::Session(ServerConnection& connection, Request& request) {
    const std::size_t slash = request.path.find('/', kSessionPath.size());
    // Without a further slash the length is a huge number, which substr cuts to the end of the
    // path. With one, the request is refused below, whatever the id says.
    const std::string id = request.path.substr(kSessionPath.size(), slash - kSessionPath.size());
    std::size_t index = 0;
    {
        std::lock_guard lock(mutex);
        while (index < videos.size() && videos[index].id != id) ++index;
        if (index == videos.size() || slash != std::string::npos ||
            request.query.find("upload_id=" + id) == std::string::npos)
            return Answer(404, "Not Found", "no such upload session\n");
    }
    // Reads both values under one lock, so they belong to the same moment.
    const auto held = [this, index] {
        std::lock_guard lock(mutex);
        return std::pair(videos[index].received, videos[index].total);
    };
    const auto answerState = [this, index] {
        std::lock_guard lock(mutex);
        const SiteVideo& video = videos[index];
        if (video.complete) {
            Response created = Answer(201, "Created", FinalEntry(video));
            created.contentType = "application/atom+xml; charset=UTF-8";
            return created;
        }
        Response incomplete = Answer(308, "Resume Incomplete");
        // Range is inclusive: after 100 bytes it says "bytes=0-99". With nothing received there is
        // no such range, so the header is left out.
        if (video.received > 0)
            incomplete.headers.emplace_back("Range",
                                            "bytes=0-" + std::to_string(video.received - 1));
        return incomplete;
    };

    const std::string range = request.Header("content-range");
    if (request.Has("content-range") && range == "bytes */*") {
        if (request.contentLength != 0)
            return Answer(400, "Bad Request", "a range query carries no body\n");
        if (TakeFailure()) return Answer(503, "Service Unavailable", "try again later\n");
        return answerState();
    }

    // Which part of the file this body is: all of it, or "bytes S-E/T" from where the site stands.
    auto [start, total] = held();
    // Without Content-Range the body counts as the whole file from byte 0, which is accepted only
    // while the site holds nothing of the video.
    std::size_t first = 0;
    std::size_t announced = request.contentLength;
    if (request.Has("content-range")) {
        const auto parsed = ParseContentRange(range);
        // The body must be exactly as long as its range: "bytes 100-199/500" needs a
        // Content-Length of 100.
        if (!parsed || parsed->last - parsed->first + 1 != request.contentLength)
            return Answer(400, "Bad Request", "bad Content-Range\n");
        first = parsed->first;
        announced = parsed->size;
    }
    if (announced == 0 || announced > kMaxVideo)
        return Answer(400, "Bad Request", "bad video size\n");
    // Placed after the checks on the header and before the video is touched, so a client can
    // repeat the same request after the 503.
    if (TakeFailure()) return Answer(503, "Service Unavailable", "try again later\n");
    // A piece must start at the number of bytes held and repeat the total set by the first
    // accepted piece; a total of 0 means none is set yet. A finished video lands here too, since
    // no valid range starts at its end, and answers 201 again. Otherwise the 308 becomes a 400 but
    // keeps its Range header, which tells the client where to go on.
    if (first != start || (total != 0 && total != announced)) {
        Response mismatch = answerState();
        if (mismatch.status == 308) {
            mismatch.status = 400;
            mismatch.reason = "Bad Request";
            mismatch.body = "the piece does not start where the upload stands\n";
        }
        return mismatch;
    }
    {
        std::lock_guard lock(mutex);
        videos[index].total = announced;
    }

    // The body, kept as it arrives; the first body longer than dropAfter is cut there.
    std::size_t cut = request.contentLength;
    {
        std::lock_guard lock(mutex);
        // Applies to a body strictly longer than dropAfter: with a limit of 1000, a body of 5000
        // bytes is read up to 1000 and then dropped. Test and flag share one lock, so concurrent
        // uploads cannot both be cut.
        if (options.dropAfter > 0 && !dropped && request.contentLength > options.dropAfter) {
            dropped = true;
            cut = options.dropAfter;
        }
    }
    std::ofstream file;
    if (!options.folder.empty())
        file.open(VideoFile(id, ".video"), std::ios::binary | std::ios::app);
    while (request.bodyReceived < cut) {
        std::string piece;
        const bool whole =
            connection.ReceiveExactly(std::min(kPiece, cut - request.bodyReceived), piece);
        // Counted before whole is looked at, so the bytes of a piece that broke off are kept and
        // the client can resume right behind them.
        request.bodyReceived += piece.size();
        {
            std::lock_guard lock(mutex);
            videos[index].received += piece.size();
            if (options.keepVideoBytes) videos[index].bytes += piece;
        }
        if (file.is_open()) file.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        if (!whole) break;
        Pause();
    }
    // Reached after a planned cut and after a connection that ended early. What came in stays
    // counted, and a later range query reports it.
    if (request.bodyReceived < request.contentLength) {
        Response dropped;
        dropped.drop = true;
        return dropped;
    }
    {
        std::lock_guard lock(mutex);
        SiteVideo& video = videos[index];
        // A piece that ends short of the total leaves this false, and the answer is then 308 with
        // the new Range.
        video.complete = video.received == video.total;
    }
    return answerState();
}

Response FakeVideoSite::State::Feed() const {
    std::string feed =
        "<?xml version='1.0' encoding='UTF-8'?>\n"
        "<app:categories xmlns:app='http://www.w3.org/2007/app' xmlns:atom='" +
        std::string(kAtomNamespace) + "' xmlns:yt='" + std::string(kSiteNamespace) +
        "' fixed='yes' scheme='" + std::string(kCategoryScheme) + "'>\n";
    for (const Category& category : kCategories) {
        feed += std::string("<atom:category term='") + category.term + "' label='" +
                category.label + "' xml:lang='en-US'>";
        // The null check that makes StartUpload refuse a category marks it here as deprecated, so
        // the feed and the upload rules agree.
        if (category.regions)
            feed +=
                std::string("<yt:assignable/><yt:browsable regions='") + category.regions + "'/>";
        else
            feed += "<yt:deprecated/>";
        feed += "</atom:category>\n";
    }
    feed += "</app:categories>\n";
    Response response = Answer(200, "OK", feed);
    response.contentType = "application/atomcat+xml; charset=UTF-8";
    return response;
}

// The hash and signature date from before any tampering, while the setup path serves the bytes as
// they are now. The news text holds escaped markup and a line break, which a client should show as
// "<b> &" and not interpret.
Response FakeVideoSite::State::Update() const {
    const std::string version = EscapeXml(options.updateVersion);
    const std::string reply =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UpdateInfo>\n<ExeUrl>" +
        std::string(Scheme()) + mainAuthority + "/setup/" + EscapeXml(SetupName()) +
        "</ExeUrl>\n<Confirm>" + Scheme() + mainAuthority + "/confirm?version=" + version +
        "</Confirm>\n<ExeSha256>" + setupSha256 + "</ExeSha256>\n<ExeSignature>" + setupSignature +
        "</ExeSignature>\n<WhatNews>\n<Item><Version>" + version +
        "</Version><Text>Uploads resume where they stopped.\nCaptions show &lt;b&gt; &amp; "
        "friends literally.</Text></Item>\n<Item><Version>2.0.1.9</Version><Text>First "
        "release on Linux.</Text></Item>\n</WhatNews>\n</UpdateInfo>\n";
    Response response = Answer(200, "OK", reply);
    response.contentType = "application/xml; charset=UTF-8";
    return response;
}

FakeVideoSite::FakeVideoSite(const TestCertificates& certificates, FakeVideoSiteOptions options)
    : m_state(std::make_shared<State>()) {
    State& state = *m_state;
    state.options = std::move(options);
    state.failuresLeft = state.options.fail5xx;
    // Needs the options moved in above, and must finish before a server starts, because handlers
    // read its results without a lock.
    state.MakeUpdate();
    if (!state.options.folder.empty()) {
        std::filesystem::create_directories(state.options.folder / "videos");
        // Opening this way empties an existing log, so the file covers the requests of this site
        // object alone.
        state.requestLog.open(state.options.folder / "requests.log");
    }
    ServerOptions serverOptions;
    serverOptions.maxConnections = 100000;
    if (!state.options.plainHttp) {
        serverOptions.tls = certificates.localhost;
        serverOptions.tlsCipherSuites = state.options.tlsCipherSuites;
    }
    serverOptions.watchdog = state.options.lifetime;
    // The site keeps its own record of the requests: the servers need not copy every byte.
    serverOptions.recordReceived = false;
    // Handlers only start once the servers' authorities are known: each waits for `ready`.
    auto ready = std::make_shared<std::atomic<bool>>(false);
    // Makes the handler for either server; the flag selects the authority that Dispatch demands as
    // Host. The captured pointer keeps State alive for the handlers.
    const auto handler = [state = m_state, ready](bool sessions) {
        return [state, ready, sessions](ServerConnection& connection) {
            while (!ready->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            state->Serve(connection, sessions ? state->sessionAuthority : state->mainAuthority);
        };
    };
    m_server = std::make_unique<LoopbackServer>(handler(false), serverOptions);
    // The port is known once the server exists, so a connection may arrive before this string is
    // set. The wait on ready covers that gap.
    state.mainAuthority = m_server->Host() + ":" + m_server->Port();
    state.sessionAuthority = state.mainAuthority;
    if (state.options.redirectSessions) {
        // The second server takes over the options of the first, certificate included, and differs
        // in using IPv6. Its host needs square brackets in an address, so that its colons are not
        // mistaken for the one before the port.
        serverOptions.ipv6 = true;
        m_sessions = std::make_unique<LoopbackServer>(handler(true), serverOptions);
        state.sessionAuthority = "[" + m_sessions->Host() + "]:" + m_sessions->Port();
    }
    // Must stay last. The atomic store makes the authorities written above visible to the
    // handlers, which read them without a lock.
    ready->store(true);
}

FakeVideoSite::~FakeVideoSite() = default;

std::string FakeVideoSite::Port() const {
    return m_server->Port();
}

std::string FakeVideoSite::LoginUrl() const {
    return m_state->Scheme() + Authority() + std::string(kLoginPath);
}

std::string FakeVideoSite::UploadUrl() const {
    return m_state->Scheme() + Authority() + std::string(kUploadPath);
}

std::string FakeVideoSite::FeedUrl() const {
    return m_state->Scheme() + Authority() + "/categories.cat";
}

std::string FakeVideoSite::UpdateUrl() const {
    // The three %s are left for the client to fill in. Dispatch matches the path alone, so the
    // reply is the same whatever values are sent.
    return m_state->Scheme() + Authority() + "/update?product=%s&version=%s&extra=%s";
}

// Returns a copy taken under the lock, so a test can look through it while the site goes on
// serving.
std::vector<SiteRequest> FakeVideoSite::Requests() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->requests;
}

std::vector<SiteVideo> FakeVideoSite::Videos() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->videos;
}

// These are the 32 raw key bytes, not text, and may include zero bytes. The value is fixed during
// construction, so no lock is needed.
std::string FakeVideoSite::UpdatePublicKey() const {
    return m_state->publicKey;
}

// Returns the bytes as served. With tamperSetup they include the changed last byte and do not
// match the hash that Update announces.
std::string FakeVideoSite::SetupBytes() const {
    return m_state->setup;
}

}  // namespace testsupport
