// The HTTP/1.1 side the fake sites share: request heads parsed into a Request, answers built as a
// Response, the connection loop that reads requests one after the other on a kept connection and
// writes the answers, and the text helpers their handlers use (lower case, trimming, XML escapes,
// form decoding, sizes). Internal to the test support.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testsupport/LoopbackServer.h"

namespace testsupport::sitehttp {

std::string Lower(std::string_view text);
std::string Trim(std::string_view text);
std::string EscapeXml(std::string_view text);
// Decodes one value of an application/x-www-form-urlencoded body; none for a bad escape.
std::optional<std::string> FormDecode(std::string_view text);
// A decimal size with nothing around it.
std::optional<std::size_t> ParseSize(std::string_view text);
// The fields of a form body or a query ("a=1&b=2"), in order; none when one does not decode.
std::optional<std::vector<std::pair<std::string, std::string>>> ParseForm(std::string_view form);

struct Request {
    std::string method, target, path, query;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;  // read by the handler (ReadBody), unless it streams it itself
    std::size_t contentLength = 0;
    std::size_t bodyReceived = 0;

    std::string Header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
    bool Has(const std::string& name) const { return headers.count(name) != 0; }
};

struct Response {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string contentType = "text/plain";
    bool drop = false;      // close without an answer
    bool headOnly = false;  // the answer to a HEAD: headers only
};

Response Answer(int status, std::string reason, std::string body = {});

// Parses a request head (request line and header lines, CR LF, no repeated field but Cookie).
bool ParseHead(const std::string& head, Request& request);

// Reads the request's whole body (at most `limit` bytes, else 413); a connection that ends
// before it arrived gives an answer with `drop` set.
std::optional<Response> ReadBody(ServerConnection& connection, Request& request, std::size_t limit);

struct ServeHooks {
    // The answer to one request whose head parsed.
    std::function<Response(ServerConnection&, Request&)> dispatch;
    // Every request that parsed, with its answer, once answered or dropped.
    std::function<void(const Request&, const Response&)> record;
    // Sends the answer's bytes: head, then body (all at once when not set).
    std::function<bool(ServerConnection&, const std::string& head, const std::string& body)> send;
    // Runs before each answer is sent.
    std::function<void()> beforeAnswer;
};

// Serves requests on one connection until the peer closes it, a request asks to close, or a
// body is left unread.
void ServeConnection(ServerConnection& connection, const ServeHooks& hooks);

}  // namespace testsupport::sitehttp
