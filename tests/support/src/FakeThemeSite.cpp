/*
 * Serves a small theme site over HTTPS on the loopback address, with theme lists, packages,
 * thumbnails, samples and a comment form. The constructor builds the packages and thumbnails in
 * memory from one theme folder, then starts a LoopbackServer whose handler gives each connection
 * to ServeConnection with hooks for answering, recording and sending. Dispatch reads a request's
 * body and routes it to Get or PostComment, which answer from the State shared by the site and its
 * handlers. Once the base address is set, only the request and comment records and their logs
 * change, under State's mutex.
 */
#include "testsupport/FakeThemeSite.h"

#include <sys/stat.h>
#include <turbojpeg.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "SiteHttp.h"

namespace testsupport {

using namespace sitehttp;

namespace {

// The largest body Dispatch lets ReadBody take, 65536 bytes.
constexpr std::size_t kMaxForm = 64 * 1024;
constexpr std::size_t kSlowPiece = 8192;
// One path for two uses: GET shows the comment page, POST adds a comment, and the page's own form
// posts back here.
constexpr char kCommentPath[] = "/interface/templateView/index.php";

// What Package does to a theme's archive: nothing, an entry whose name climbs out of the folder, a
// symbolic link, or an entry that unpacks to more than its headers declare.
enum class Fault { None, Slip, Link, Bomb };

struct ThemeFacts {
    FakeTheme theme;
    Fault fault;
    unsigned color;  // the thumbnail's 0xRRGGBB
};

// The one table behind the lists, the URLs, the packages and Themes(). Ids must stay unique,
// because they key the package and thumbnail maps and form the paths. The aliases are part of the
// test data too: "Alpine & Lakes" needs XML escaping, and "../Up" looks like a path although its
// package has no fault.
const std::vector<ThemeFacts>& Facts() {
    static const std::vector<ThemeFacts> facts = {
        {{501, "Alpine & Lakes", "{5A7E0000-0000-4000-8000-000000000501}"}, Fault::None, 0x3C78B4},
        {{502, "Garden", "{5A7E0000-0000-4000-8000-000000000502}"}, Fault::None, 0x4E9A3A},
        {{503, "Slip", "{5A7E0000-0000-4000-8000-000000000503}"}, Fault::Slip, 0xB4643C},
        {{504, "Link", "{5A7E0000-0000-4000-8000-000000000504}"}, Fault::Link, 0x8C3CB4},
        {{505, "Bomb", "{5A7E0000-0000-4000-8000-000000000505}"}, Fault::Bomb, 0xB43C50},
        {{506, "../Up", "{5A7E0000-0000-4000-8000-000000000506}"}, Fault::None, 0x6E6E6E},
    };
    return facts;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    // Throwing here makes an incomplete theme folder fail the site's constructor instead of giving
    // wrong replies later.
    if (!file) throw std::runtime_error("fake theme site: cannot read " + path.string());
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The text of the first <name> element of a description, empty when there is none.
std::string ElementText(const std::string& xml, const std::string& name) {
    // Matches only a bare tag without attributes. The text comes back as it stands in the file,
    // with its entities still escaped, so it can go into other XML without escaping it again.
    const std::size_t open = xml.find("<" + name + ">");
    if (open == std::string::npos) return {};
    // The 2 covers the angle brackets: in <Type>3</Type> the tag opens at 0, the text starts at 0
    // + 4 + 2 = 6 and the closing tag is found at 7, which gives "3".
    const std::size_t start = open + name.size() + 2;
    const std::size_t close = xml.find("</" + name + ">", start);
    return close == std::string::npos ? std::string() : xml.substr(start, close - start);
}

// The description with the text of its <name> element replaced (appended before the root's end
// when missing).
std::string WithElement(std::string xml, const std::string& name, const std::string& text) {
    const std::size_t open = xml.find("<" + name + ">");
    const std::size_t close = xml.find("</" + name + ">");
    // Both tags must be there and in order, or the length computed below would wrap around. The
    // new text goes in verbatim, so callers escape it first.
    if (open != std::string::npos && close != std::string::npos && close > open) {
        const std::size_t start = open + name.size() + 2;
        return xml.replace(start, close - start, text);
    }
    // Searching from the end finds the root's closing tag, so the added element becomes its last
    // child.
    const std::size_t end = xml.rfind("</Template>");
    if (end == std::string::npos) throw std::runtime_error("fake theme site: no <Template> root");
    return xml.insert(end, "<" + name + ">" + text + "</" + name + ">");
}

// One file of a package. For a symbolic link, the data is the path it points to.
struct ZipEntry {
    std::string name;
    std::string data;
    bool symlink = false;
};

// Builds the archive in a growing memory buffer, so no temporary file is needed. The entries must
// outlive zip_close, because libzip reads their data only then.
std::string MakeZip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* zip = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
    if (!zip) {
        // zip_open_from_source takes over the buffer only when it succeeds, so after a failure it
        // is still ours to free.
        if (buffer) zip_source_free(buffer);
        zip_error_fini(&error);
        throw std::runtime_error("fake theme site: libzip cannot make a package");
    }
    // Takes a second reference: zip_close gives up the archive's own one, and without this the
    // finished bytes would be gone before they could be read back below.
    zip_source_keep(buffer);
    bool made = true;
    for (const ZipEntry& entry : entries) {
        // The 0 tells libzip not to free the data, which belongs to the entry's string.
        zip_source_t* source = zip_source_buffer(zip, entry.data.data(), entry.data.size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // A source that could not be added still belongs to the caller; an added one belongs
            // to the archive.
            if (source) zip_source_free(source);
            made = false;
            break;
        }
        // On Unix the file mode sits in the upper 16 bits of the external attributes. S_IFLNK
        // there is what makes an unpacker see a link and not a small file holding a path.
        if (entry.symlink)
            zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>((S_IFLNK | 0777) << 16));
    }
    // zip_close leaves the archive open when it fails, so both failures end in zip_discard,
    // followed by the release of the extra reference taken above.
    if (!made || zip_close(zip) != 0) {
        zip_discard(zip);
        zip_source_free(buffer);
        zip_error_fini(&error);
        throw std::runtime_error("fake theme site: a package cannot be written");
    }
    std::string bytes;
    if (zip_source_open(buffer) == 0) {
        char piece[65536];
        zip_int64_t got;
        while ((got = zip_source_read(buffer, piece, sizeof piece)) > 0)
            bytes.append(piece, static_cast<std::size_t>(got));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

// Writes the lowest byte first: 1024 is 0x400 and becomes the bytes 00 04 00 00. The four bytes
// must already exist in the string.
void PutLittle32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The casts keep bytes from 0x80 up from being sign-extended into the upper bits of the result.
unsigned Little16(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// Makes the named entry declare `size` uncompressed bytes in its local and central headers.
void DeclareSize(std::string& bytes, const std::string& name, std::uint32_t size) {
    // Offsets from each signature, as the ZIP format lays them out: the local header has its name
    // length at 26, its name at 30 and the uncompressed size at 22, the central directory entry at
    // 28, 46 and 24. Both copies are changed so that they agree with each other.
    const struct {
        const char* signature;
        std::size_t nameLength, nameAt, sizeAt;
    } headers[] = {{"PK\3\4", 26, 30, 22}, {"PK\1\2", 28, 46, 24}};
    for (const auto& header : headers) {
        for (std::size_t at = bytes.find(header.signature, 0, 4); at != std::string::npos;
             at = bytes.find(header.signature, at + 4, 4)) {
            // Later matches lie even closer to the end, so the search can stop at the first that
            // has no room for the name. As the size field comes before the name in both layouts,
            // this check covers the write below too.
            if (at + header.nameAt + name.size() > bytes.size()) break;
            // Comparing the length as well as the text keeps an entry whose name merely begins
            // with this one from being changed.
            if (Little16(bytes, at + header.nameLength) == name.size() &&
                bytes.compare(at + header.nameAt, name.size(), name) == 0)
                PutLittle32(bytes, at + header.sizeAt, size);
        }
    }
}

// A 160 x 120 picture in the theme's colour: a gradient from the top with a light disc.
std::string Thumbnail(unsigned color) {
    constexpr int kWidth = 160, kHeight = 120;
    std::vector<unsigned char> pixels(kWidth * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Brightness runs from 0.45 in the top row to just under 1 in the bottom one: for
            // 0x3C78B4, whose channels are 60, 120 and 180, the top row is 27, 54 and 81.
            const double shade = 0.45 + 0.55 * y / kHeight;
            const bool disc = std::hypot(x - 118.0, y - 38.0) < 18.0;
            for (int c = 0; c < 3; ++c) {
                // Shifts of 16, 8 and 0 pick red, green and blue, the order that TJPF_RGB below
                // expects.
                const int channel = (color >> (16 - 8 * c)) & 0xFF;
                const int value = disc ? 235 : static_cast<int>(channel * shade);
                pixels[(y * kWidth + x) * 3 + c] = static_cast<unsigned char>(value);
            }
        }
    }
    tjhandle handle = tjInitCompress();
    // Starting from null lets TurboJPEG allocate the output itself, which is why it is released
    // with tjFree.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // The pitch of 0 means that rows are packed without padding, as the pixel vector lays them
    // out.
    const bool done = handle && tjCompress2(handle, pixels.data(), kWidth, 0, kHeight, TJPF_RGB,
                                            &jpeg, &size, TJSAMP_420, 85, 0) == 0;
    // Copied before the library's buffer is freed. The error is thrown only after both resources
    // are released.
    std::string bytes = done ? std::string(reinterpret_cast<char*>(jpeg), size) : std::string();
    if (jpeg) tjFree(jpeg);
    if (handle) tjDestroy(handle);
    if (!done) throw std::runtime_error("fake theme site: cannot draw a thumbnail");
    return bytes;
}

// Formats in UTC whatever the local time zone: time 0 gives "Thu, 01 Jan 1970 00:00:00 GMT".
std::string HttpDate(std::time_t time) {
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

std::optional<std::time_t> ParseHttpDate(const std::string& text) {
    std::tm parts{};
    const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
    // Text left over after the date makes it invalid, and so does an empty text; File then treats
    // the request as having no condition.
    if (!end || *end != '\0') return std::nullopt;
    // timegm reads the parts as UTC, the counterpart of gmtime_r in HttpDate; mktime would shift
    // the result by the local offset.
    return timegm(&parts);
}

// Two lower-case hex digits: the byte 0x1B gives "1b". The cast keeps the index into the digits
// from going negative where char is signed.
std::string Hex2(char c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto byte = static_cast<unsigned char>(c);
    return {kDigits[byte >> 4], kDigits[byte & 15]};
}

// Control characters and backslashes of a logged value, escaped so that one form is one line.
std::string LogText(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        // The backslash is escaped as well, so that a typed backslash followed by n stays distinct
        // from a real line break in the log.
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\t')
            escaped += "\\t";
        else if (static_cast<unsigned char>(c) < 0x20)
            escaped += "\\x" + Hex2(c);
        else
            escaped += c;
    }
    return escaped;
}

}  // namespace

std::string ThemeSiteComment::Field(const std::string& name) const {
    // With a repeated name the first field wins. A missing field and an empty one both give an
    // empty text, so PostComment has to look for t_name in the list itself.
    for (const auto& [key, value] : fields)
        if (key == name) return value;
    return {};
}

// Held through a shared_ptr by the site and by the server's handler, so it lives as long as either
// needs it.
struct FakeThemeSite::State {
    FakeThemeSiteOptions options;
    std::string base;  // https://127.0.0.1:PORT
    std::time_t started = std::time(nullptr);
    // The start time as an HTTP date, sent as Last-Modified with the samples, thumbnails and
    // packages.
    std::string lastModified;
    std::string description;  // the theme folder's Template.ini
    // Everything in the theme folder except Template.ini, which Package writes anew for each
    // theme.
    std::vector<ZipEntry> files;
    std::string sample;
    std::map<int, std::string> packages, thumbnails;

    // Guards the two record lists and the two logs below. The members above it are filled in by
    // the constructor and only read by the handlers, so they need no lock. It is mutable because
    // the const CommentPage locks it.
    mutable std::mutex mutex;
    std::vector<ThemeSiteRequest> requests;
    std::vector<ThemeSiteComment> comments;
    std::ofstream requestLog, commentLog;

    void ReadThemeFolder();
    std::string Package(const ThemeFacts& facts) const;
    std::string ThemeList() const;
    std::string SampleList() const;
    std::string Detail(const FakeTheme& theme) const;
    std::string CommentPage(const FakeTheme& theme, const std::string& title) const;
    Response Dispatch(ServerConnection& connection, Request& request);
    Response Get(const Request& request) const;
    Response PostComment(const Request& request);
    Response File(const Request& request, const std::string& bytes, const char* type) const;
    bool SendSlowly(ServerConnection& connection, const std::string& head,
                    const std::string& body) const;
    void Record(const Request& request, const Response& response);
};

void FakeThemeSite::State::ReadThemeFolder() {
    const std::filesystem::path& folder = options.themeFolder;
    description = ReadFile(folder / "Template.ini");
    sample = ReadFile(folder / "Video.wmv");
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        if (!item.is_regular_file()) continue;
        // Relative names with forward slashes, as ZIP entries need them; a file in a subfolder
        // becomes "sub/name".
        const std::string name = std::filesystem::relative(item.path(), folder).generic_string();
        if (name != "Template.ini") files.push_back({name, ReadFile(item.path())});
    }
    // Directory iteration has no fixed order, so sorting keeps the order of the entries the same
    // from run to run.
    std::sort(files.begin(), files.end(),
              [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
}

std::string FakeThemeSite::State::Package(const ThemeFacts& facts) const {
    std::vector<ZipEntry> entries = files;
    // All themes share the folder's files and differ only in the GUID and alias of their
    // description. The alias is escaped, or the "&" of "Alpine & Lakes" would break the XML.
    std::string ini = WithElement(description, "GUID", facts.theme.guid);
    ini = WithElement(ini, "Alians", EscapeXml(facts.theme.alias));
    entries.push_back({"Template.ini", ini});
    switch (facts.fault) {
        case Fault::None:
            break;
        case Fault::Slip:
            // The name climbs two levels above the folder the package is unpacked into, so the
            // file would land outside it.
            entries.push_back({"../../escaped.txt", "written outside the theme's folder\n"});
            break;
        case Fault::Link:
            // Here the data is the link's target, and the third value marks the entry as a
            // symbolic link.
            entries.push_back({"link", "/etc/passwd", true});
            break;
        case Fault::Bomb:
            // 1 << 20 is 1048576 zero bytes, which compress to very little.
            entries.push_back({"bomb.bin", std::string(std::size_t{1} << 20, '\0')});
            break;
    }
    std::string bytes = MakeZip(entries);
    // This has to follow MakeZip, since libzip records the true size. The headers then promise
    // 1024 bytes while the data still unpacks to 1048576.
    if (facts.fault == Fault::Bomb) DeclareSize(bytes, "bomb.bin", 1024);
    return bytes;
}

// The links are absolute and built on the server's own address, so the list can be made only once
// base is set. Get must answer each path named here.
std::string FakeThemeSite::State::ThemeList() const {
    std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list>\n";
    for (const ThemeFacts& facts : Facts()) {
        const std::string at = base + "/themes/" + std::to_string(facts.theme.id);
        list += "<item group_name=\"" + facts.theme.guid + "\" id=\"" +
                std::to_string(facts.theme.id) + "\"><preview>" + at +
                "/Thumbnail.jpg</preview><attachment>" + at +
                "/Template.zip</attachment><download>" + at + "/download</download><src>" + at +
                "/detail.xml</src></item>\n";
    }
    return list + "</list>\n";
}

std::string FakeThemeSite::State::SampleList() const {
    std::string list = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list>\n";
    // Covers every theme, those with a faulty package included, since the samples do not depend on
    // the package.
    for (const ThemeFacts& facts : Facts())
        list += "<item group_name=\"" + facts.theme.guid + "\"><src>" + base + "/samples/" +
                std::to_string(facts.theme.id) + ".wmv</src></item>\n";
    return list + "</list>\n";
}

std::string FakeThemeSite::State::Detail(const FakeTheme& theme) const {
    const std::string alias = EscapeXml(theme.alias);
    std::string type = ElementText(description, "Type");
    std::string caption = ElementText(description, "TypeCaption");
    // Gives the GUID and the alias under two spellings of their element names each. The caption is
    // not escaped, because ElementText returned it still escaped; the type falls back to "1" when
    // the description has none.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<template><guid>" + theme.guid +
           "</guid><alians>" + alias + "</alians><Alians>" + alias + "</Alians><GUID>" +
           theme.guid + "</GUID><Description>" + alias +
           ": an online theme of the test site</Description><Version>1</Version><Type>" +
           (type.empty() ? "1" : type) + "</Type><TypeCaption>" + caption +
           "</TypeCaption></template>\n";
}

std::string FakeThemeSite::State::CommentPage(const FakeTheme& theme,
                                              const std::string& title) const {
    std::string page =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Comments</title>\n"
        "<script>document.title = 'Comments on ' + document.location.search;</script>\n"
        "</head><body>\n<h3>Comments on " +
        EscapeXml(title) + "</h3>\n<ul>\n";
    {
        // Handlers run on threads of their own, so a comment may be added while this page is being
        // built. The lock covers just the loop.
        std::lock_guard lock(mutex);
        for (const ThemeSiteComment& comment : comments) {
            // Refused comments are recorded too, so the status check keeps them off the page.
            if (comment.status == 200 && comment.Field("zeb_id") == std::to_string(theme.id))
                page += "<li>" + EscapeXml(comment.Field("comment")) + "</li>\n";
        }
    }
    page += "</ul>\n<form method=\"post\" action=\"" + std::string(kCommentPath) +
            "\"><input type=\"hidden\" name=\"zeb_id\" value=\"" + std::to_string(theme.id) +
            "\"><textarea name=\"comment\"></textarea><input type=\"submit\" "
            "value=\"Send\"></form>\n</body></html>\n";
    return page;
}

Response FakeThemeSite::State::File(const Request& request, const std::string& bytes,
                                    const char* type) const {
    // Compares in whole seconds with the site's start: a client that sends back the Last-Modified
    // value it was given has exactly that time and gets 304 without the bytes, while an older date
    // gets the full reply.
    const auto since = ParseHttpDate(request.Header("if-modified-since"));
    Response response =
        since && *since >= started ? Answer(304, "Not Modified") : Answer(200, "OK", bytes);
    response.contentType = type;
    response.headers.emplace_back("Last-Modified", lastModified);
    return response;
}

Response FakeThemeSite::State::Get(const Request& request) const {
    const auto query = ParseForm(request.query);
    if (!query) return Answer(400, "Bad Request", "bad query\n");
    if (request.path == "/interface.php") {
        for (const int category : {kThemeCategory, kSampleCategory}) {
            const std::vector<std::pair<std::string, std::string>> expected = {
                {"m", "online_res"},
                {"mode", "res_list"},
                {"product_id", std::to_string(kProductId)},
                {"type_id", "27"},
                {"category_id", std::to_string(category)}};
            // The whole list is compared, so the parameters must come in this order with nothing
            // added or left out. ListUrl builds its query in the same order and has to change
            // together with it.
            if (*query != expected) continue;
            Response list =
                Answer(200, "OK", category == kThemeCategory ? ThemeList() : SampleList());
            list.contentType = "text/xml; charset=UTF-8";
            return list;
        }
        return Answer(400, "Bad Request", "unknown list request\n");
    }
    if (request.path == kCommentPath) {
        std::string id, title;
        // If a name is repeated, the last value wins here.
        for (const auto& [name, value] : *query) {
            if (name == "zeb_id") id = value;
            if (name == "t_name") title = value;
        }
        for (const ThemeFacts& facts : Facts()) {
            if (std::to_string(facts.theme.id) != id) continue;
            Response page = Answer(200, "OK", CommentPage(facts.theme, title));
            page.contentType = "text/html; charset=UTF-8";
            return page;
        }
        // Reached when zeb_id is absent as well as when it names no theme.
        return Answer(404, "Not Found", "no such theme\n");
    }
    // A successful reply with a video content type but plain text inside, for clients that must
    // cope with a file that does not decode.
    if (request.path == "/samples/broken.wmv")
        return File(request, "this is text, not a video\n", "video/x-ms-wmv");
    for (const ThemeFacts& facts : Facts()) {
        const std::string id = std::to_string(facts.theme.id);
        const std::string at = "/themes/" + id;
        // Every theme serves the same bytes, the folder's Video.wmv; only the address differs.
        if (request.path == "/samples/" + id + ".wmv")
            return File(request, sample, "video/x-ms-wmv");
        if (request.path == at + "/detail.xml") {
            Response detail = Answer(200, "OK", Detail(facts.theme));
            detail.contentType = "text/xml; charset=UTF-8";
            return detail;
        }
        if (request.path == at + "/Thumbnail.jpg")
            return File(request, thumbnails.at(facts.theme.id), "image/jpeg");
        if (request.path == at + "/Template.zip")
            return File(request, packages.at(facts.theme.id), "application/zip");
        if (request.path == at + "/download") return Answer(200, "OK", "counted\n");
    }
    // MissingSampleUrl ends here, because no theme has the id "missing".
    return Answer(404, "Not Found");
}

Response FakeThemeSite::State::PostComment(const Request& request) {
    const auto fields = ParseForm(request.body);
    ThemeSiteComment comment;
    // A body that cannot be parsed leaves the fields empty, but the attempt is still recorded with
    // status 400.
    if (fields) comment.fields = *fields;
    Response response = Answer(400, "Bad Request", "the form needs zeb_id, t_name and comment\n");
    const std::string id = comment.Field("zeb_id");
    const bool known = std::any_of(Facts().begin(), Facts().end(), [&id](const ThemeFacts& f) {
        return std::to_string(f.theme.id) == id;
    });
    // The comment must have text, while t_name only has to be present and may be empty.
    const bool complete = fields && !comment.Field("comment").empty() &&
                          std::any_of(fields->begin(), fields->end(),
                                      [](const auto& field) { return field.first == "t_name"; });
    // An id that is given but unknown gets 404 even if other fields are missing. A missing id
    // keeps the 400 set above.
    if (fields && !id.empty() && !known) response = Answer(404, "Not Found", "no such theme\n");
    if (known && complete) {
        response = Answer(200, "OK", "<html><body><p>Thank you.</p></body></html>\n");
        response.contentType = "text/html; charset=UTF-8";
    }
    // Set before the record is stored, since CommentPage and the log both depend on it.
    comment.status = response.status;
    // One lock covers the log line and the list entry, so both keep the same order when several
    // clients post at once.
    std::lock_guard lock(mutex);
    if (commentLog.is_open()) {
        commentLog << comment.status;
        for (const auto& [name, value] : comment.fields)
            commentLog << '\t' << LogText(name) << '=' << LogText(value);
        commentLog << '\n';
        // Flushed after each line, so that another process reading the log sees the comment while
        // the site still runs.
        commentLog.flush();
    }
    comments.push_back(std::move(comment));
    return response;
}

Response FakeThemeSite::State::Dispatch(ServerConnection& connection, Request& request) {
    // Runs for every method, before any routing: PostComment parses the body, and a refusal from
    // ReadBody becomes the answer itself.
    if (auto refused = ReadBody(connection, request, kMaxForm)) return *refused;
    if (request.method == "POST") {
        if (request.path != kCommentPath) return Answer(405, "Method Not Allowed");
        // Lower-casing and matching only the beginning accept other capitals and a trailing ";
        // charset=UTF-8".
        if (!Lower(request.Header("content-type")).starts_with("application/x-www-form-urlencoded"))
            return Answer(415, "Unsupported Media Type", "a form is expected\n");
        return PostComment(request);
    }
    if (request.method != "GET" && request.method != "HEAD")
        return Answer(405, "Method Not Allowed");
    Response response = Get(request);
    // HEAD goes through the same Get, so status and headers are made the same way and only this
    // flag tells them apart.
    response.headOnly = request.method == "HEAD";
    return response;
}

bool FakeThemeSite::State::SendSlowly(ServerConnection& connection, const std::string& head,
                                      const std::string& body) const {
    // Without a delay, head and body go out in one call.
    if (options.slowMilliseconds <= 0) return connection.Send(head + body);
    if (!connection.Send(head)) return false;
    // Pauses before each piece of 8192 bytes: a body of 20000 bytes goes out as 8192, 8192 and
    // 3616, so a delay of 100 ms makes it take at least 300 ms. The view avoids copying the body,
    // and substr shortens the last piece.
    for (std::size_t at = 0; at < body.size(); at += kSlowPiece) {
        std::this_thread::sleep_for(std::chrono::milliseconds(options.slowMilliseconds));
        // Stops at the first failed send, so a client that cancels a download does not keep the
        // thread busy to the end.
        if (!connection.Send(std::string_view(body).substr(at, kSlowPiece))) return false;
    }
    return true;
}

void FakeThemeSite::State::Record(const Request& request, const Response& response) {
    // A dropped connection sent no status, so it is recorded as 0.
    const int status = response.drop ? 0 : response.status;
    std::lock_guard lock(mutex);
    if (requestLog.is_open()) {
        requestLog << request.method << '\t' << request.target << '\t' << status << '\n';
        requestLog.flush();
    }
    requests.push_back({request.method, request.target, status});
}

FakeThemeSite::FakeThemeSite(const TestCertificates& certificates, FakeThemeSiteOptions options)
    : m_state(std::make_shared<State>()) {
    State& state = *m_state;
    state.options = std::move(options);
    state.lastModified = HttpDate(state.started);
    // Must come before the loop below, which builds each package from the files and the
    // description read here.
    state.ReadThemeFolder();
    for (const ThemeFacts& facts : Facts()) {
        state.packages[facts.theme.id] = state.Package(facts);
        state.thumbnails[facts.theme.id] = Thumbnail(facts.color);
    }
    // Without a folder the logs stay closed, and requests and comments are kept in memory only.
    // Opening truncates, so logs of an earlier run in the same folder are replaced.
    if (!state.options.folder.empty()) {
        std::filesystem::create_directories(state.options.folder);
        state.requestLog.open(state.options.folder / "requests.log");
        state.commentLog.open(state.options.folder / "comments.log");
    }
    ServerOptions serverOptions;
    // The server's default of 4 connections would run out almost at once for a site that serves a
    // client for longer.
    serverOptions.maxConnections = 100000;
    serverOptions.tls = certificates.localhost;
    serverOptions.watchdog = state.options.lifetime;
    // The site keeps its own records of requests and comments, so a second copy of the raw bytes
    // would only grow.
    serverOptions.recordReceived = false;
    // Handlers only start once the address the replies name is known.
    auto ready = std::make_shared<std::atomic<bool>>(false);
    // The port is known only after the server has started, and a client may connect at that
    // moment. The flag is shared by pointer because handlers run on after this constructor has
    // returned and its locals are gone.
    m_server = std::make_unique<LoopbackServer>(
        [state = m_state, ready](ServerConnection& connection) {
            while (!ready->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The hooks capture the handler's state by reference, which holds because
            // ServeConnection is called within the same handler run.
            ServeHooks hooks;
            hooks.dispatch = [&state](ServerConnection& peer, Request& request) {
                return state->Dispatch(peer, request);
            };
            hooks.record = [&state](const Request& request, const Response& response) {
                state->Record(request, response);
            };
            hooks.send = [&state](ServerConnection& peer, const std::string& head,
                                  const std::string& body) {
                return state->SendSlowly(peer, head, body);
            };
            ServeConnection(connection, hooks);
        },
        serverOptions);
    // Must be written before the flag is set: the atomic store makes the finished address visible
    // to the handlers waiting on it.
    state.base = "https://" + m_server->Host() + ":" + m_server->Port();
    ready->store(true);
}

FakeThemeSite::~FakeThemeSite() = default;

const std::vector<FakeTheme>& FakeThemeSite::Themes() {
    // Built once, in the order of Facts. It lives until the program ends, so references from here
    // and from Theme stay valid after any site is gone.
    static const std::vector<FakeTheme> themes = [] {
        std::vector<FakeTheme> all;
        for (const ThemeFacts& facts : Facts()) all.push_back(facts.theme);
        return all;
    }();
    return themes;
}

const FakeTheme& FakeThemeSite::Theme(int id) {
    for (const FakeTheme& theme : Themes())
        if (theme.id == id) return theme;
    throw std::out_of_range("fake theme site: no theme " + std::to_string(id));
}

std::string FakeThemeSite::Port() const {
    return m_server->Port();
}

std::string FakeThemeSite::ServiceUrl() const {
    return m_state->base;
}

std::string FakeThemeSite::ListUrl(int category) const {
    // Only the two categories Get knows receive a list; any other value gets 400.
    return ServiceUrl() +
           "/interface.php?m=online_res&mode=res_list&product_id=" + std::to_string(kProductId) +
           "&type_id=27&category_id=" + std::to_string(category);
}

std::string FakeThemeSite::SampleUrl(int id) const {
    // The id is not checked here; one that no theme has simply leads to a 404.
    return ServiceUrl() + "/samples/" + std::to_string(id) + ".wmv";
}

std::string FakeThemeSite::BrokenSampleUrl() const {
    return ServiceUrl() + "/samples/broken.wmv";
}

std::string FakeThemeSite::MissingSampleUrl() const {
    return ServiceUrl() + "/samples/missing.wmv";
}

std::string FakeThemeSite::CommentUrl() const {
    return ServiceUrl() + kCommentPath;
}

std::string FakeThemeSite::PackageBytes(int id) const {
    // The same bytes that Template.zip serves, faults included. An unknown id throws
    // std::out_of_range.
    return m_state->packages.at(id);
}

std::string FakeThemeSite::SampleBytes() const {
    return m_state->sample;
}

std::vector<ThemeSiteRequest> FakeThemeSite::Requests() const {
    // Returns a copy made under the lock, so a test can go through it while handlers add more.
    std::lock_guard lock(m_state->mutex);
    return m_state->requests;
}

std::vector<ThemeSiteComment> FakeThemeSite::Comments() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->comments;
}

}  // namespace testsupport
