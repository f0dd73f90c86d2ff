// What the HTTP client and download pool tests share: responses written byte by byte, a server
// handler that answers each request on a connection by its path, and gzip and deflate bodies made
// with zlib at run time.
#pragma once

#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "testsupport/LoopbackServer.h"

namespace httpfixtures {

// A response with a status line, header lines (each without its CR LF) and a body.
inline std::string Response(const std::string& status, const std::vector<std::string>& headers,
                            const std::string& body = {}) {
    std::string text = "HTTP/1.1 " + status + "\r\n";
    for (const std::string& header : headers) text += header + "\r\n";
    return text + "\r\n" + body;
}

// 200 with a Content-Length, kept alive for 15 seconds.
inline std::string KeptResponse(const std::string& body) {
    return Response("200 OK",
                    {"Connection: Keep-Alive", "Keep-Alive: timeout=15, max=100",
                     "Content-Length: " + std::to_string(body.size())},
                    body);
}

// Answers every request of a connection with what `answer` makes of its request text (header
// block only), until the peer closes or `answer` gives an empty text (then closes).
inline testsupport::ConnectionHandler ServeByRequest(
    std::function<std::string(const std::string& request)> answer) {
    return [answer](testsupport::ServerConnection& connection) {
        std::string request;
        while (connection.ReceiveUntil("\r\n\r\n", request)) {
            const std::string response = answer(request);
            if (response.empty() || !connection.Send(response)) return;
        }
    };
}

// The path of a request line "GET /path HTTP/1.1".
inline std::string RequestPath(const std::string& request) {
    const std::size_t start = request.find(' ') + 1;
    return request.substr(start, request.find(' ', start) - start);
}

inline std::string Url(const testsupport::LoopbackServer& server, const std::string& path,
                       const std::string& scheme = "http", const std::string& host = {}) {
    return scheme + "://" + (host.empty() ? server.Host() : host) + ":" + server.Port() + path;
}

// `windowBits` as zlib's deflateInit2 takes them: 15 zlib, -15 raw deflate, 31 gzip. A gzip
// member gets `fileName` in its header.
inline std::string Compress(const std::string& data, int windowBits,
                            const std::string& fileName = {}) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    gz_header header{};
    std::string name = fileName;
    if (windowBits > 15 && !fileName.empty()) {
        header.name = reinterpret_cast<Bytef*>(name.data());
        deflateSetHeader(&stream, &header);
    }
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Text that compresses about as well as a theme list does.
inline std::string ListText(std::size_t size) {
    std::string text;
    for (int i = 0; text.size() < size; ++i) {
        text += "<Theme id=\"" + std::to_string(i * 7919 % 100003) + "\" name=\"Theme " +
                std::to_string(i) + "\"/>\n";
    }
    text.resize(size);
    return text;
}

}  // namespace httpfixtures
