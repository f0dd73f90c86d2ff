// The HTTP client's download path: 512 MiB from a loopback server through
// THTTPClient.RequestToStream into a discarding stream, plain, over TLS (AES-128-GCM), chunked,
// and gzip-coded (text that compresses about five to one), each beside libcurl fetching the same
// response from the same server in the same run; and 1,000 XML tasks over five loopback hosts
// through HttpGetXML, with their handlers on the main thread.
#include <curl/curl.h>
#include <zlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchAuthority.h"
#include "BenchSupport.h"
#include "ToolSupport.h"
#include "jqcontrols/HTTPClient.h"
#include "jqcontrols/HttpGet.h"
#include "jqcontrols/HttpThreadPool.h"
#include "jqcontrols/SSLInterface.h"
#include "testsupport/LoopbackServer.h"
#include "testsupport/TestCertificates.h"
#include "vcl/Dispatcher.h"

namespace {

using testsupport::LoopbackServer;
using testsupport::ServerConnection;
using testsupport::ServerOptions;

// The send and compression loops step through this in units of kBlock, so it has to stay a whole
// multiple of it: 536,870,912 / 65,536 gives 8,192 blocks. Otherwise the last step would overshoot
// the announced length.
constexpr std::size_t kBodyBytes = std::size_t(512) << 20;
// 65,536 bytes, which is 10000 in hexadecimal. Responder writes that figure as a literal chunk
// size, so the two must change together.
constexpr std::size_t kBlock = std::size_t(64) << 10;
constexpr const char* kCipherSuite = "TLS_AES_128_GCM_SHA256";

// Selects what the server sends and how it is reached. Tls carries the same response as Plain and
// differs only in the server options and the URL.
enum class Form { Plain, Tls, Chunked, Gzip };

const testsupport::TestCertificates& Certificates() {
    return bench::BenchCertificates();
}

// Text like a theme list, which gzip shrinks about five to one.
std::string ListBlock() {
    // The numbers come from unsigned multiplication, which wraps, so the text is varied yet
    // identical on every run. For i = 1 the element has id 427799 and size 40503.
    std::string text;
    for (unsigned i = 0; text.size() < kBlock; ++i) {
        text += "<Theme id=\"" + std::to_string(i * 2654435761u % 1000003u) + "\" size=\"" +
                std::to_string(i * 40503u % 99991u) + "\" name=\"Theme " + std::to_string(i) +
                "\"/>\n";
    }
    // The loop stops at or past kBlock, so this cuts the text to the exact block size, possibly in
    // the middle of an element.
    text.resize(kBlock);
    return text;
}

// The gzip member of kBodyBytes of list text, made once.
const std::string& GzipBody() {
    // Built on the first call and kept for the whole run. Later callers, including the server's
    // handler, share it by reference without compressing again.
    static const std::string body = [] {
        const std::string block = ListBlock();
        z_stream stream{};
        // Window bits of 31 are 15 for the largest window plus 16, which asks zlib for a gzip
        // header and trailer, matching the Content-Encoding that Responder announces.
        deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
        std::string out;
        std::vector<char> buffer(1 << 20);
        for (std::size_t done = 0; done < kBodyBytes; done += kBlock) {
            // The same block is fed again on every pass, so the pointer and count must be reset
            // each time. The cast only satisfies zlib's field type, as deflate reads its input
            // without changing it.
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
            stream.avail_in = static_cast<uInt>(block.size());
            // Only the 8,192nd block passes Z_FINISH, which flushes what is pending and writes the
            // trailer; finishing earlier would end the member short.
            const int flush = done + kBlock >= kBodyBytes ? Z_FINISH : Z_NO_FLUSH;
            // A completely filled buffer means deflate may hold more output, so it is called again
            // until some space is left over. By then the block's input is used up.
            do {
                stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
                stream.avail_out = static_cast<uInt>(buffer.size());
                deflate(&stream, flush);
                out.append(buffer.data(), buffer.size() - stream.avail_out);
            } while (stream.avail_out == 0);
        }
        deflateEnd(&stream);
        return out;
    }();
    return body;
}

// Reads one request and sends the response in the form asked for, then holds the connection
// until the client closes it.
testsupport::ConnectionHandler Responder(Form form) {
    // The form is captured by value because the handler runs after Responder has returned.
    return [form](ServerConnection& connection) {
        std::string request;
        if (!connection.ReceiveUntil("\r\n\r\n", request)) return;
        const std::string block(kBlock, 'q');
        bool sent = true;
        if (form == Form::Gzip) {
            const std::string& body = GzipBody();
            sent = connection.Send("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\n\r\n") &&
                   connection.Send(body);
        } else if (form == Form::Chunked) {
            sent = connection.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
            // One complete chunk: its size in hexadecimal, the block and the closing line break.
            // It is built once and sent 8,192 times.
            const std::string chunk = "10000\r\n" + block + "\r\n";
            for (std::size_t done = 0; sent && done < kBodyBytes; done += kBlock)
                sent = connection.Send(chunk);
            // The zero-sized chunk marks the end of the body. With no Content-Length in this
            // response, the client has no other sign that it is complete.
            sent = sent && connection.Send("0\r\n\r\n");
        } else {
            sent = connection.Send(
                "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBodyBytes) + "\r\n\r\n");
            for (std::size_t done = 0; sent && done < kBodyBytes; done += kBlock)
                sent = connection.Send(block);
        }
        if (sent) connection.PeerStillOpen(2000);
    };
}

ServerOptions OptionsFor(Form form) {
    ServerOptions options;
    // Each timed pass starts its own server and makes a single request to it, so one connection is
    // enough.
    options.maxConnections = 1;
    if (form == Form::Tls) {
        options.tls = Certificates().localhost;
        options.tlsCipherSuites = kCipherSuite;
    }
    return options;
}

std::string UrlFor(Form form, const LoopbackServer& server) {
    // The TLS address uses the name localhost to go with the certificate chosen in OptionsFor; the
    // other forms use the server's own host text.
    return form == Form::Tls ? "https://localhost:" + server.Port() + "/body"
                             : "http://" + server.Host() + ":" + server.Port() + "/body";
}

// A stream that only counts what is written to it.
class TDiscardStream : public TStream {
public:
    std::int64_t Read(void*, std::int64_t) override { return 0; }
    std::int64_t Write(const void*, std::int64_t count) override {
        m_written += count;
        return count;
    }
    // Moves nothing and ignores both arguments: the position is always the count of bytes written
    // so far.
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return m_written; }
    std::int64_t Written() const { return m_written; }

private:
    std::int64_t m_written = 0;
};

void Report(benchmark::State& state, std::size_t bytes) {
    // Counts the decoded body, so the gzip rate is per byte delivered to the stream, not per byte
    // sent over the connection.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodyBytes));
    if (bytes != kBodyBytes) state.SkipWithError("the body arrived incomplete");
}

void DownloadOurs(benchmark::State& state, Form form) {
    // The body and the certificates are made before the loop so that their one-time cost stays out
    // of the timing.
    if (form == Form::Gzip) GzipBody();
    if (form == Form::Tls) Certificates();
    std::size_t bytes = 0;
    for (auto _ : state) {
        LoopbackServer server(Responder(form), OptionsFor(form));
        THTTPClient client;
        // 1 GiB, twice the body's size, so the limit doesn't stop the download.
        client.MaxBodySize = std::int64_t(1) << 30;
        TDiscardStream target;
        if (!client.RequestToStream(UrlFor(form, server), {}, target)) break;
        bytes = static_cast<std::size_t>(target.Written());
    }
    Report(state, bytes);
    // 1 / 0.8 is 1.25, which means at least 80 percent of libcurl's throughput: against 400 ms for
    // the anchor, up to 500 ms is within the goal.
    bench::GoalRatio(state, 1 / 0.8);
}

// libcurl's write callback. It must return the full byte count it was handed, since any other
// number makes libcurl abort the transfer.
std::size_t Discard(char*, std::size_t size, std::size_t count, void* total) {
    *static_cast<std::size_t*>(total) += size * count;
    return size * count;
}

void DownloadAnchor(benchmark::State& state, Form form) {
    if (form == Form::Gzip) GzipBody();
    const std::string authority = Certificates().AuthorityFile().string();
    std::size_t bytes = 0;
    CURL* curl = curl_easy_init();
    for (auto _ : state) {
        LoopbackServer server(Responder(form), OptionsFor(form));
        // Discard adds to this total, so it has to start from zero on each pass.
        bytes = 0;
        // libcurl copies string options, so the temporary URL may end with this statement. It is
        // set on each pass because each server is new.
        curl_easy_setopt(curl, CURLOPT_URL, UrlFor(form, server).c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
        // Makes libcurl decode the gzip form itself, so that Discard counts decoded bytes and both
        // sides do the same work.
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip,deflate");
        curl_easy_setopt(curl, CURLOPT_CAINFO, authority.c_str());
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        // Closed after the transfer, as our client closes a response without keep-alive.
        curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
        if (curl_easy_perform(curl) != CURLE_OK) break;
    }
    curl_easy_cleanup(curl);
    Report(state, bytes);
    bench::Anchor(state, "libcurl");
}

// Defines and registers a pair of benchmarks whose names share a prefix, such as HttpPlain/ours
// and HttpPlain/anchor. The last registration lacks its semicolon, which the line using the macro
// supplies.
#define HTTP_DOWNLOAD(measure, form)                                                 \
    void measure##Ours(benchmark::State& state) {                                    \
        DownloadOurs(state, form);                                                   \
    }                                                                                \
    BENCHMARK(measure##Ours)->Name(#measure "/ours")->Unit(benchmark::kMillisecond); \
    void measure##Anchor(benchmark::State& state) {                                  \
        DownloadAnchor(state, form);                                                 \
    }                                                                                \
    BENCHMARK(measure##Anchor)->Name(#measure "/anchor")->Unit(benchmark::kMillisecond)

HTTP_DOWNLOAD(HttpPlain, Form::Plain);
HTTP_DOWNLOAD(HttpTls, Form::Tls);
HTTP_DOWNLOAD(HttpChunked, Form::Chunked);
HTTP_DOWNLOAD(HttpGzip, Form::Gzip);

// 1,000 small XML lists from five hosts through the pool; tasks per second, every handler on
// the main thread.
class XmlCounter : public TObject {
public:
    void Done(TObject*, std::uint8_t state, IXMLDocument*) {
        // Failed tasks are counted here too, so the waiting loop in PoolXmlTasks ends even when
        // some did not succeed.
        ++received;
        if (state != htsSuccess) ++failed;
    }
    int received = 0;
    int failed = 0;
};

void PoolXmlTasks(benchmark::State& state) {
    constexpr int kTasks = 1000;
    constexpr int kHosts = 5;
    const std::string list = "<Themes><Theme id=\"1\" name=\"One\"/><Theme id=\"2\"/></Themes>";
    // The Content-Length lets a client find the end of the list while the connection stays open
    // for its next request.
    const std::string response =
        "HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nKeep-Alive: timeout=15\r\n"
        "Content-Length: " +
        std::to_string(list.size()) + "\r\n\r\n" + list;
    for (auto _ : state) {
        // New hosts each iteration: tasks that find no free worker wait in the shared queue and
        // may run on any worker, each opening its own connection.
        std::vector<std::unique_ptr<LoopbackServer>> servers;
        for (int i = 0; i < kHosts; ++i) {
            servers.push_back(std::make_unique<LoopbackServer>(
                [&](ServerConnection& connection) {
                    std::string request;
                    // Answers requests on the same connection until a receive or a send fails,
                    // which is how a kept-alive connection ends here.
                    while (connection.ReceiveUntil("\r\n\r\n", request) &&
                           connection.Send(response)) {
                    }
                },
                ServerOptions{.maxConnections = 64}));
        }
        // The tasks' handlers point at this local object, so the pass must not end before all
        // 1,000 have reported. The loop below waits for that and runs the handlers on this thread
        // through CheckSynchronize.
        XmlCounter counter;
        for (int i = 0; i < kTasks; ++i) {
            // Deals the tasks out in turn, 200 to each host; task 7, for example, goes to server
            // 2.
            const LoopbackServer& server = *servers[i % kHosts];
            HttpGetXML("http://" + server.Host() + ":" + server.Port() + "/list",
                       THttpXMLDoneEvent(&counter, &XmlCounter::Done));
        }
        while (counter.received < kTasks) CheckSynchronize(std::chrono::milliseconds(5));
        if (counter.failed != 0) state.SkipWithError("a task failed");
    }
    state.counters["tasks"] = benchmark::Counter(static_cast<double>(state.iterations() * kTasks),
                                                 benchmark::Counter::kIsRate);
}
// The work is done largely on pool and server threads, so wall time is measured instead of this
// thread's processor time, and the tasks rate is based on it too.
BENCHMARK(PoolXmlTasks)
    ->Name("PoolXmlTasks/ours")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
