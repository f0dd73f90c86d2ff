/*
 * Implements a small HTTP/1.1 server side over a ServerConnection. ServeConnection loops over the
 * requests of one connection: it reads a head, has ParseHead fill a Request, lets the dispatch
 * hook produce a Response, and writes that back. The body stays on the connection until a handler
 * takes it, for which ReadBody is there; contentLength and bodyReceived tell the loop afterwards
 * whether the next request can follow. The remaining functions are text helpers without shared
 * state.
 */
#include "SiteHttp.h"

#include <cctype>
#include <charconv>

namespace testsupport::sitehttp {
namespace {

constexpr std::size_t kMaxHead = 64 * 1024;

}  // namespace

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

// Works in one pass over the input, so the ampersands of the escapes it adds are not escaped
// again.
std::string EscapeXml(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Turns "a%20b+c" into "a b c". An escape needs two hex digits: "%4" and "%zz" give none.
std::optional<std::string> FormDecode(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            plain += ' ';
        } else if (text[i] == '%') {
            unsigned value = 0;
            // Checked before from_chars, whose end pointer would otherwise lie beyond the text.
            if (i + 2 >= text.size()) return std::nullopt;
            const auto [end, error] =
                std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
            if (error != std::errc() || end != text.data() + i + 3) return std::nullopt;
            plain += static_cast<char>(value);
            i += 2;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

// from_chars takes no sign or leading space, and the end check refuses trailing text, so "+5", "
// 5" and "5 " give none. So do an empty text and a number too large for size_t.
std::optional<std::size_t> ParseSize(std::string_view text) {
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Splits at "&" and "=" before decoding, so an escaped "%26" or "%3D" stays part of its name or
// value. "a=1&b" gives (a, 1) and (b, empty), a trailing "&" adds nothing, and repeated names are
// kept.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseForm(std::string_view form) {
    std::vector<std::pair<std::string, std::string>> fields;
    while (!form.empty()) {
        const std::size_t amp = form.find('&');
        const std::string_view pair = form.substr(0, amp);
        const std::size_t equals = pair.find('=');
        const auto name = FormDecode(pair.substr(0, equals));
        const auto value =
            FormDecode(equals == std::string_view::npos ? "" : pair.substr(equals + 1));
        if (!name || !value) return std::nullopt;
        fields.emplace_back(*name, *value);
        form = amp == std::string_view::npos ? "" : form.substr(amp + 1);
    }
    return fields;
}

Response Answer(int status, std::string reason, std::string body) {
    Response response;
    response.status = status;
    response.reason = std::move(reason);
    response.body = std::move(body);
    return response;
}

// For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, which gives the target "/a?b=1", the path
// "/a" and the query "b=1". Path and query are left undecoded. On false the request may be partly
// filled.
bool ParseHead(const std::string& head, Request& request) {
    std::size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const std::size_t first = line.find(' ');
    const std::size_t second = line.find(' ', first + 1);
    if (first == std::string::npos || second == std::string::npos ||
        line.substr(second + 1) != "HTTP/1.1")
        return false;
    request.method = line.substr(0, first);
    request.target = line.substr(first + 1, second - first - 1);
    if (request.target.empty() || request.target.front() != '/') return false;
    const std::size_t question = request.target.find('?');
    request.path = request.target.substr(0, question);
    if (question != std::string::npos) request.query = request.target.substr(question + 1);
    while (lineEnd + 2 < head.size()) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        // An empty line ends the head.
        if (lineEnd == start) break;
        const std::string header = head.substr(start, lineEnd - start);
        const std::size_t colon = header.find(':');
        if (colon == std::string::npos || colon == 0) return false;
        const std::string name = Lower(header.substr(0, colon));
        if (request.headers.count(name) && name != "cookie") return false;  // no repeated fields
        // A second Cookie line replaces the value of the first.
        request.headers[name] = Trim(std::string_view(header).substr(colon + 1));
    }
    return true;
}

// None means that the body is complete in the request; otherwise the handler should return the
// answer it gets. After a 413 nothing has been read, so bodyReceived stays 0 and ServeConnection
// closes the connection.
std::optional<Response> ReadBody(ServerConnection& connection, Request& request,
                                 std::size_t limit) {
    if (request.contentLength > limit) return Answer(413, "Payload Too Large");
    const bool whole = connection.ReceiveExactly(request.contentLength, request.body);
    request.bodyReceived = request.body.size();
    if (whole) return std::nullopt;
    Response dropped;
    dropped.drop = true;
    return dropped;
}

void ServeConnection(ServerConnection& connection, const ServeHooks& hooks) {
    for (;;) {
        std::string head;
        // A head over the limit ends the connection without an answer.
        if (!connection.ReceiveUntil("\r\n\r\n", head) || head.size() > kMaxHead) return;
        Request request;
        Response response;
        bool close = false;
        if (!ParseHead(head, request)) {
            response = Answer(400, "Bad Request", "malformed request head\n");
            close = true;
        } else if (request.Has("transfer-encoding")) {
            response = Answer(411, "Length Required", "bodies carry a Content-Length\n");
            close = true;
        } else {
            const auto length = request.Has("content-length")
                                    ? ParseSize(request.Header("content-length"))
                                    : std::optional<std::size_t>(0);
            if (!length) {
                response = Answer(400, "Bad Request", "bad Content-Length\n");
                close = true;
            } else {
                request.contentLength = *length;
                // Goes out before dispatch, since a client that sent this header may hold its body
                // back until it arrives.
                if (Lower(request.Header("expect")) == "100-continue")
                    connection.Send("HTTP/1.1 100 Continue\r\n\r\n");
                // dispatch is called without a check and must be set; the other hooks may be
                // empty.
                response = hooks.dispatch(connection, request);
                close = Lower(request.Header("connection")) == "close";
            }
        }
        // ParseHead sets the method before it checks the header lines, so a head refused later
        // than that is recorded too. Recording comes before sending: a client that has its answer
        // can rely on the record being there.
        if (!request.method.empty() && hooks.record) hooks.record(request, response);
        if (response.drop) return;
        // A body the handler did not read would be taken for the next request.
        if (request.bodyReceived < request.contentLength) close = true;
        if (hooks.beforeAnswer) hooks.beforeAnswer();
        std::string bytes = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason +
                            "\r\nContent-Type: " + response.contentType +
                            "\r\nContent-Length: " + std::to_string(response.body.size()) + "\r\n";
        for (const auto& [name, value] : response.headers) bytes += name + ": " + value + "\r\n";
        bytes += close ? "Connection: close\r\n\r\n" : "\r\n";
        // Content-Length above still counts the body that a HEAD answer leaves out.
        const std::string body = response.headOnly ? std::string() : response.body;
        const bool sent =
            hooks.send ? hooks.send(connection, bytes, body) : connection.Send(bytes + body);
        if (!sent || close) return;
    }
}

}  // namespace testsupport::sitehttp
