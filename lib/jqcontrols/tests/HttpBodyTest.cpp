// Response bodies as the client reads them from loopback servers: by length, to the end of the
// connection, chunked (in pieces, stalled, cut short), gzip and deflate; and the pure parts under
// them: chunk-size lines, the content decoder and the header lookups.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "HttpFixtures.h"
#include "jqcontrols/ChunkSize.h"
#include "jqcontrols/HTTPClient.h"
#include "jqcontrols/HttpContentDecoder.h"
#include "jqcontrols/HttpResponseHeaders.h"
#include "kqcontrols/AnsiStringStream.h"
#include "testsupport/LoopbackServer.h"
#include "testsupport/ScratchFolder.h"

using httpfixtures::Compress;
using httpfixtures::ListText;
using httpfixtures::Response;
using httpfixtures::Url;
using testsupport::LoopbackServer;
using testsupport::Script;

namespace {

// Sent with HoldOpen, so the client can't take a closing connection for the end of the body; it
// has to find that end from the chunks, the length or its own time-out.
const std::string kKept = "Connection: Keep-Alive\r\nKeep-Alive: timeout=15\r\n";

// Each header passed in must bring its own CR LF, because only the blank line that ends the head
// is added here. Head("") is therefore a status line followed directly by that blank line.
std::string Head(const std::string& headers) {
    return "HTTP/1.1 200 OK\r\n" + headers + "\r\n";
}

// One scripted reply with the outcome expected from it. For a failing case whose body has 100
// bytes or more, the text is only an upper bound: the target may hold any leading part of it.
struct BodyCase {
    const char* name;
    Script script;
    bool succeeds;
    std::string body;            // what the target holds afterwards
    std::int64_t contentLength;  // the client's ContentLength afterwards, -1: not checked
};

std::vector<BodyCase> BodyCases() {
    const std::string chunked = Head(kKept + "Transfer-Encoding: chunked\r\n");
    const std::string text = ListText(40000);
    // The second argument follows zlib's windowBits: 31 (15 + 16) writes a gzip wrapper, 15 a zlib
    // wrapper and -15 bare deflate data. The same text in all three lets the decoded results share
    // one expectation.
    const std::string gzip = Compress(text, 31, "themes.xml");
    const std::string zlib = Compress(text, 15);
    const std::string raw = Compress(text, -15);
    // A gzip stream ends in a four-byte CRC-32 and a four-byte length, so size - 6 falls inside
    // the checksum. The deflate data before it stay intact, and the damage can only show at the
    // very end, after the text has been decoded.
    std::string corrupt = gzip;
    corrupt[corrupt.size() - 6] ^= 0x55;  // the CRC-32 no longer matches
    // Content-Length counts the bytes on the wire, so this is given the compressed string and not
    // the text it decodes to.
    const auto lengthOf = [](const std::string& body) {
        return "Content-Length: " + std::to_string(body.size()) + "\r\n";
    };
    // Makes a fresh script for each case that replies only once the blank line ending the request
    // head has arrived.
    const auto request = [] { return Script().ReceiveUntil("\r\n\r\n"); };
    // Chunk sizes are hexadecimal: 1a is the 26 letters, and with the 5 digits after them the body
    // has 31 bytes. A split at chunked.size() + 1 parts the "1" from the "A" of one size, and one
    // at + 3 comes right after "3\r\n". The 1500 pause has to stay longer than the Timeout the
    // test sets. "Gzip inside chunks" needs a compressed text of more than 256 bytes, as its first
    // chunk takes exactly that many.
    return {
        {"chunks 1a with an extension, 5 and 0",
         request()
             .Send(chunked +
                   "1a;name=value\r\nabcdefghijklmnopqrstuvwxyz\r\n5\r\n12345\r\n0\r\n\r\n")
             .HoldOpen(),
         true, "abcdefghijklmnopqrstuvwxyz12345", 31},
        {"a chunk-size line split over two segments",
         request()
             .SendSplit(chunked + "1A\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n",
                        {chunked.size() + 1})
             .HoldOpen(),
         true, "abcdefghijklmnopqrstuvwxyz", 26},
        {"a size line whose LF is the last byte there",
         request().SendSplit(chunked + "3\r\nabc\r\n0\r\n\r\n", {chunked.size() + 3}).HoldOpen(),
         true, "abc", 3},
        {"a size line that stalls past the time-out",
         request()
             .Send(chunked + "3\r\nabc\r\n1")
             .Pause(1500)
             .Send("\r\nd\r\n0\r\n\r\n")
             .HoldOpen(),
         false, "abc", -1},
        {"a chunked body without its last chunk", request().Send(chunked + "3\r\nabc\r\n"), false,
         "abc", -1},
        {"a chunk size above 2^40", request().Send(chunked + "10000000001\r\nabc").HoldOpen(),
         false, "", -1},
        {"chunk data without its line break",
         request().Send(chunked + "3\r\nabcX\r\n0\r\n\r\n").HoldOpen(), false, "abc", -1},
        {"trailer fields after the last chunk",
         request().Send(chunked + "2\r\nok\r\n0\r\nX-Sum: 1\r\n\r\n").HoldOpen(), true, "ok", 2},
        {"gzip with a file name in its header",
         request()
             .Send(Head(kKept + "Content-Encoding: gzip\r\n" + lengthOf(gzip)) + gzip)
             .HoldOpen(),
         true, text, static_cast<std::int64_t>(gzip.size())},
        {"gzip inside chunks",
         request()
             .Send(Head(kKept + "Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n") +
                   "100\r\n" + gzip.substr(0, 256) + "\r\n" +
                   [&] {
                       // The first chunk was 100 in hexadecimal, 256 bytes, so the second one
                       // announces the rest, also in hexadecimal and without a prefix.
                       std::ostringstream size;
                       size << std::hex << gzip.size() - 256;
                       return size.str();
                   }() +
                   "\r\n" + gzip.substr(256) + "\r\n0\r\n\r\n")
             .HoldOpen(),
         true, text, static_cast<std::int64_t>(gzip.size())},
        {"deflate in its zlib wrapper",
         request()
             .Send(Head(kKept + "Content-Encoding: deflate\r\n" + lengthOf(zlib)) + zlib)
             .HoldOpen(),
         true, text, -1},
        {"raw deflate",
         request()
             .Send(Head(kKept + "Content-Encoding: deflate\r\n" + lengthOf(raw)) + raw)
             .HoldOpen(),
         true, text, -1},
        {"gzip whose CRC-32 does not match",
         request()
             .Send(Head(kKept + "Content-Encoding: gzip\r\n" + lengthOf(corrupt)) + corrupt)
             .HoldOpen(),
         false, text, -1},
        {"gzip cut short",
         request().Send(Head("Content-Encoding: gzip\r\n") + gzip.substr(0, gzip.size() / 2)),
         false, text, -1},
        {"gzip with bytes after its end",
         request()
             .Send(Head(kKept + "Content-Encoding: gzip\r\n" + lengthOf(gzip + "junk")) + gzip +
                   "junk")
             .HoldOpen(),
         false, text, -1},
        {"a body shorter than its Content-Length",
         request().Send(Head("Content-Length: 10\r\n") + "short"), false, "short", -1},
        {"no Content-Length, to the end of the connection",
         request().Send(Head("") + "until close"), true, "until close", -1},
        {"no Content-Length on a kept connection, to the time-out",
         request().Send(Head(kKept) + "until quiet").HoldOpen(), true, "until quiet", -1},
    };
}

// Each case gets its own server, client and target, so no kept connection or partial body carries
// over to the next one.
TEST(HttpBody, FormsOfBodiesAreReadAndDecoded) {
    for (BodyCase& c : BodyCases()) {
        LoopbackServer server(c.script.Handler());
        THTTPClient client;
        // Must stay below the 1500 pause of the stalled case. The "until quiet" case waits this
        // time out as well, but there the silence counts as the end of the body and the request
        // succeeds.
        client.Timeout = 700;
        TAnsiStringStream target;
        EXPECT_EQ(client.RequestToStream(Url(server, "/"), {}, target), c.succeeds) << c.name;
        const std::string body = target.DataString().toStdString();
        // Short bodies are compared exactly even after a failure, which shows that the chunks
        // before the fault did reach the target: "abc" stays when the next size line stalls.
        if (c.succeeds || c.body.size() < 100) {
            EXPECT_EQ(body, c.body) << c.name;
        } else {
            // How much of a long body was written before the failure is left open, so any prefix
            // of the expected text passes, the empty one too. Wrong or surplus bytes do not.
            EXPECT_EQ(body.size() <= c.body.size() && c.body.compare(0, body.size(), body) == 0,
                      true)
                << c.name;
        }
        // ContentLength counts the body as transferred, before decoding and without chunk framing:
        // the compressed size for gzip, 26 + 5 = 31 for the first case.
        if (c.contentLength >= 0) {
            EXPECT_EQ(client.ContentLength, c.contentLength) << c.name;
        }
        if (c.succeeds) {
            EXPECT_EQ(client.GetState(), hsCompleted) << c.name;
        }
    }
}

// The recorder takes no lock and is read as soon as RequestToStream returns, so the handler has to
// run inside that call, on the calling thread.
TEST(HttpBody, ProgressRunsOnTheClientThreadUpToTheWholeBody) {
    const std::string body(100000, 'p');
    LoopbackServer server(Script()
                              .ReceiveUntil("\r\n\r\n")
                              .Send(httpfixtures::KeptResponse(body))
                              .HoldOpen()
                              .Handler());
    // Derives from TObject so that the event can bind it together with its member function. It is
    // declared before the client and so outlives the client that points to it.
    struct Recorder : TObject {
        std::vector<std::pair<std::int64_t, std::int64_t>> calls;
        void Progress(TObject*, std::int64_t position, std::int64_t total) {
            calls.emplace_back(position, total);
        }
    } recorder;
    THTTPClient client;
    client.OnProgress = THttpProgressEvent(&recorder, &Recorder::Progress);
    TAnsiStringStream target;
    ASSERT_TRUE(client.RequestToStream(Url(server, "/"), {}, target));
    // Must stop the test when nothing was reported, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.back().first, 100000);
    EXPECT_EQ(recorder.calls.back().second, 100000);
    // Positions must rise strictly, so a report that repeats the previous position fails. With a
    // single call there is nothing to compare and the loop is skipped.
    for (std::size_t i = 1; i < recorder.calls.size(); ++i) {
        EXPECT_GT(recorder.calls[i].first, recorder.calls[i - 1].first);
    }
}

// 300000 equal bytes compress to far less than the cap of 200000, so neither the Content-Length
// nor the transferred bytes exceed it. Only counting the decoded output can make this request
// fail.
TEST(HttpBody, DecodedBodiesAreCapped) {
    const std::string text(300000, 'z');
    const std::string gzip = Compress(text, 31);
    LoopbackServer server(
        Script()
            .ReceiveUntil("\r\n\r\n")
            .Send(Response(
                "200 OK",
                {"Content-Encoding: gzip", "Content-Length: " + std::to_string(gzip.size())}, gzip))
            .Handler());
    THTTPClient client;
    client.MaxBodySize = 200000;
    TAnsiStringStream target;
    EXPECT_FALSE(client.RequestToStream(Url(server, "/"), {}, target));
    // Output written before the cap was hit may stay in the target, but no more than the cap
    // allows.
    EXPECT_LE(target.DataString().size(), 200000);
}

// File downloads have a limit of their own, MaxFileBodySize, and here 5000 bytes meet one of 4000.
// The file is filled with "old" first, so the last check can tell that a failed download neither
// truncates nor replaces it.
TEST(HttpBody, DownloadsToFilesAreCappedAndKeepTheOldFile) {
    const std::string body(5000, 'z');
    LoopbackServer server(
        Script()
            .ReceiveUntil("\r\n\r\n")
            .Send(Response("200 OK", {"Content-Length: " + std::to_string(body.size())}, body))
            .Handler());
    testsupport::ScratchFolder folder;
    const std::filesystem::path path = folder / "thumbnail.jpg";
    testsupport::WriteFileBytes(path, "old");
    THTTPClient client;
    client.MaxFileBodySize = 4000;
    EXPECT_FALSE(
        client.DownloadFile(Url(server, "/"), QString::fromStdString(path.string()), false, false));
    EXPECT_EQ(testsupport::ReadFileBytes(path), "old");
}

TEST(ChunkSizeLine, ParsesOrRefusesEachForm) {
    struct Case {
        std::string bytes;
        TChunkSizeLine result;
        // Compared only for Found, as is consumed; the zeros in the other rows are placeholders.
        std::uint64_t size;
        // Counts the whole size line: a line break left over from the previous chunk, the digits,
        // any extension and the closing CR LF. "\r\n5 \r\n" gives 2 + 1 + 1 + 2 = 6.
        std::size_t consumed;
    };
    // 10000000000 in hexadecimal is 16^10 = 2^40, the largest size taken; one more is Invalid, as
    // are twenty f digits, which would overflow 64 bits. A lone "\r\n" is Incomplete because it
    // may close the previous chunk, with the size still to come. "0\r\n\r\n" consumes 3 bytes and
    // leaves the blank line for whoever reads the trailer. A run of kChunkSizePeek digits is
    // Invalid, not Incomplete, although no line break has come.
    const Case cases[] = {
        {"1a\r\ndata", TChunkSizeLine::Found, 26, 4},
        {"1A;ext=1\r\n", TChunkSizeLine::Found, 26, 10},
        {"\r\n5 \r\n", TChunkSizeLine::Found, 5, 6},
        {"0\r\n\r\n", TChunkSizeLine::Found, 0, 3},
        {"10000000000\r\n", TChunkSizeLine::Found, std::uint64_t(1) << 40, 13},
        {"10000000001\r\n", TChunkSizeLine::Invalid, 0, 0},
        {"ffffffffffffffffffff\r\n", TChunkSizeLine::Invalid, 0, 0},
        {"zz\r\n", TChunkSizeLine::Invalid, 0, 0},
        {";ext\r\n", TChunkSizeLine::Invalid, 0, 0},
        {"1a", TChunkSizeLine::Incomplete, 0, 0},
        {"1a\r", TChunkSizeLine::Incomplete, 0, 0},
        {"\r\n", TChunkSizeLine::Incomplete, 0, 0},
        {"", TChunkSizeLine::Incomplete, 0, 0},
        {std::string(kChunkSizePeek, '1'), TChunkSizeLine::Invalid, 0, 0},
    };
    for (const Case& c : cases) {
        std::uint64_t size = 0;
        std::size_t consumed = 0;
        EXPECT_EQ(ParseChunkSize(c.bytes.data(), c.bytes.size(), size, consumed), c.result)
            << c.bytes;
        if (c.result == TChunkSizeLine::Found) {
            EXPECT_EQ(size, c.size) << c.bytes;
            EXPECT_EQ(consumed, c.consumed) << c.bytes;
        }
    }
}

// Returns whatever was decoded, even on failure, so callers must look at ok to know whether the
// text is whole. piece must be above zero, or the loop would not advance.
std::string DecodeInPieces(TContentCoding coding, const std::string& coded, std::size_t piece,
                           bool& ok) {
    std::string out;
    THttpContentDecoder decoder(coding, 1 << 24, [&](const char* bytes, std::size_t size) {
        out.append(bytes, size);
        return true;
    });
    ok = true;
    // Stops at the first piece the decoder refuses. An empty body feeds nothing, which leaves the
    // verdict to Finish.
    for (std::size_t at = 0; at < coded.size() && ok; at += piece) {
        // The last piece is cut to what remains: 2500 bytes in pieces of 1000 go in as 1000, 1000
        // and 500.
        ok = decoder.Feed(coded.data() + at, std::min(piece, coded.size() - at));
    }
    // Finish runs only if each piece was accepted; it is what catches a stream that ended too
    // early.
    ok = ok && decoder.Finish();
    return out;
}

TEST(ContentDecoder, DecodesWhateverPiecesTheBodyArrivesIn) {
    const std::string text = ListText(200000);
    struct Case {
        TContentCoding coding;
        std::string coded;
    };
    // Deflate stands here twice, with a zlib wrapper and without one. Both carry the same coding,
    // so the decoder has to tell them apart from the bytes themselves.
    const Case cases[] = {
        {TContentCoding::Gzip, Compress(text, 31, "a.xml")},
        {TContentCoding::Deflate, Compress(text, 15)},
        {TContentCoding::Deflate, Compress(text, -15)},
        {TContentCoding::Identity, text},
    };
    for (const Case& c : cases) {
        // Pieces of one byte split the wrapper's header and trailer at each possible place, so the
        // decoder must keep its state between calls to Feed.
        for (const std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(65536)}) {
            bool ok = false;
            EXPECT_EQ(DecodeInPieces(c.coding, c.coded, piece, ok), text);
            EXPECT_TRUE(ok) << static_cast<int>(c.coding) << " in pieces of " << piece;
        }
    }
}

TEST(ContentDecoder, RefusesBrokenCodedBodies) {
    const std::string text = ListText(5000);
    const std::string gzip = Compress(text, 31);
    std::string wrongLength = gzip;
    // The last byte is the highest of gzip's little-endian length field, so flipping its lowest
    // bit puts the stated length off by 2^24 while the CRC-32 still matches.
    wrongLength[wrongLength.size() - 1] ^= 1;
    // A second gzip member counts as bytes after the end and is refused. The empty body fails in
    // Finish alone, as no piece is fed, and an Unknown coding fails even for plain text instead of
    // passing it through.
    const std::pair<TContentCoding, std::string> cases[] = {
        {TContentCoding::Gzip, wrongLength},
        {TContentCoding::Gzip, gzip.substr(0, gzip.size() - 1)},
        {TContentCoding::Gzip, gzip + gzip},
        {TContentCoding::Gzip, ""},
        {TContentCoding::Gzip, "plain text"},
        {TContentCoding::Deflate, Compress(text, 15).substr(0, 40)},
        {TContentCoding::Deflate, "x"},
        {TContentCoding::Unknown, text},
    };
    for (const auto& [coding, coded] : cases) {
        bool ok = true;
        DecodeInPieces(coding, coded, 1000, ok);
        EXPECT_FALSE(ok) << static_cast<int>(coding) << " " << coded.size();
    }
}

TEST(ResponseHeaders, LooksUpStatusLengthsCodingsAndKeepAlive) {
    THttpResponseHeaders headers;
    // The odd letter case, the blanks around the colon and the timeout behind another parameter
    // are deliberate: the lookups below must see through all of them. The status line goes in
    // through Add like any header.
    for (const char* line :
         {"HTTP/1.1 206 Partial Content", "content-length :  1234 ", "Transfer-Encoding: Chunked",
          "CONNECTION: keep-alive", "Keep-Alive: max=5, timeout=15", "Content-Encoding: GZIP",
          "Set-Cookie: a=1", "Set-Cookie: b=2", "Location: /x"}) {
        ASSERT_TRUE(headers.Add(line));
    }
    EXPECT_EQ(headers.StatusCode(), 206);
    EXPECT_EQ(headers.GetHeader(THttpHeader::Status), "206 Partial Content");
    std::int64_t length = 0;
    EXPECT_TRUE(headers.ContentLength(length));
    EXPECT_EQ(length, 1234);
    EXPECT_TRUE(headers.IsChunked());
    EXPECT_TRUE(headers.IsKeepAlive());
    EXPECT_EQ(headers.KeepAliveTimeout(), 15);
    EXPECT_EQ(headers.ContentEncoding(), TContentCoding::Gzip);
    // Repeated Set-Cookie lines stay separate entries, in the order they arrived.
    EXPECT_EQ(headers.SetCookies(), (std::vector<std::string>{"a=1", "b=2"}));
    EXPECT_EQ(headers.FindHeader("Location", ':'), "/x");

    // 0 stands for no usable time-out: missing, not a number, negative, or too large for an int,
    // as 99999999999 is.
    for (const auto& [value, seconds] :
         std::vector<std::pair<std::string, int>>{{"timeout=15", 15},
                                                  {"max=100,timeout=3", 3},
                                                  {"timeout=x", 0},
                                                  {"", 0},
                                                  {"timeout=-4", 0},
                                                  {"timeout=99999999999", 0}}) {
        EXPECT_EQ(KeepAliveTimeout(value), seconds) << value;
    }
}

}  // namespace
