// jqget: the main program's HTTP client and download pool from the command line.
//
//   jqget URL [-o FILE] [--if-newer] [--xml] [--timeout MS]
//       one request with THTTPClient: prints the status line, the response headers, the
//       client's state and the body bytes; -o downloads to FILE (replaced only on success),
//       --if-newer only when the server has a newer copy, --xml parses the body as XML (with
//       -o, FILE as the run left it)
//   jqget --pool [--timeout MS] URL...
//       queues every URL as an XML task of the download pool and prints each state
//       (1 success, 2 failure, 3 time-out) as the main thread receives it
//
// --timeout bounds each wait for data (the client's Timeout), not the whole transfer: a server
// that keeps sending, however slowly, is read to the end.
//
// The exit status is 0 when everything succeeded, 1 when something failed, 2 for bad usage.
#include <QByteArray>
#include <QString>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ToolSupport.h"
#include "jqcontrols/HTTPClient.h"
#include "jqcontrols/HttpGet.h"
#include "jqcontrols/HttpThreadPool.h"
#include "kqcontrols/AnsiStringStream.h"
#include "kqcontrols/KQXmlDocument.h"
#include "vcl/Dispatcher.h"
#include "win/filecontents.h"

namespace {

struct Options {
    std::vector<std::string> urls;
    std::string outputFile;
    bool ifNewer = false;
    bool xml = false;
    bool pool = false;
    int timeout = 20000;
};

int Usage() {
    std::fputs(
        "usage: jqget URL [-o FILE] [--if-newer] [--xml] [--timeout MS]\n"
        "       jqget --pool [--timeout MS] URL...\n",
        stderr);
    return 2;
}

bool ParseArguments(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "-o" && hasValue) {
            options.outputFile = argv[++i];
        } else if (argument == "--timeout" && hasValue) {
            if (!toolsupport::ParseNumber(argv[++i], options.timeout) || options.timeout <= 0) {
                return false;
            }
        } else if (argument == "--if-newer") {
            options.ifNewer = true;
        } else if (argument == "--xml") {
            options.xml = true;
        } else if (argument == "--pool") {
            options.pool = true;
        } else if (!argument.empty() && argument.front() == '-') {
            return false;
        } else {
            options.urls.push_back(argument);
        }
    }
    if (options.urls.empty()) return false;
    return options.pool ? options.outputFile.empty() : options.urls.size() == 1;
}

// What the XML parser made of a body: its root element, or why there is none.
std::string DescribeXml(const QByteArray& body) {
    const XmlPtr<IXMLDocument> document = XMLDocumentFromUTF8(body);
    const XmlPtr<IXMLParseError> error = document ? document->ParseError() : nullptr;
    if (error && error->ErrorCode() != 0) {
        return QStringLiteral("parse error: %1").arg(error->Reason()).toStdString();
    }
    for (XmlPtr<IXMLNode> node = document->FirstChild(); node; node = node->NextSibling()) {
        if (node->NodeType() == 1) {
            return QStringLiteral("root element: %1").arg(node->NodeName()).toStdString();
        }
    }
    return "no root element";
}

// What the XML parser made of the file -o named, as the run left it (the body it saved, or the
// copy it kept as current), read within the cap of a body kept in memory.
std::string DescribeXmlFile(const std::string& file) {
    std::string bytes;
    const int error = win::ReadFileContents(file, THTTPClient::kMaxMemoryBody, bytes);
    if (error == EFBIG) {
        return "not parsed: larger than " + std::to_string(THTTPClient::kMaxMemoryBody >> 20) +
               " MiB";
    }
    if (error != 0) return "not parsed: " + std::string(std::strerror(error));
    return DescribeXml(QByteArray::fromStdString(bytes));
}

int RunOne(const Options& options) {
    THTTPClient client;
    client.Timeout = options.timeout;
    const std::string& url = options.urls.front();
    TAnsiStringStream body;
    bool done;
    if (options.outputFile.empty()) {
        done = client.RequestToStream(url, {}, body);
    } else {
        done = client.DownloadFile(url, QString::fromStdString(options.outputFile), options.ifNewer,
                                   options.ifNewer);
    }
    std::printf("status: %d\n", client.StatusCode);
    for (const std::string& line : client.ResponseHeaders()) std::printf("  %s\n", line.c_str());
    std::printf("state: %d (%s)\nbytes: %lld\n", client.GetState(), done ? "done" : "failed",
                static_cast<long long>(options.outputFile.empty() ? body.DataString().size()
                                                                  : client.Position));
    if (options.xml && done) {
        const std::string xml = options.outputFile.empty() ? DescribeXml(body.DataString())
                                                           : DescribeXmlFile(options.outputFile);
        std::printf("%s\n", xml.c_str());
    }
    return done ? 0 : 1;
}

// Prints each XML task's state as the main thread receives it.
class PoolReporter : public TObject {
public:
    void XMLDone(TObject* sender, std::uint8_t state, IXMLDocument* document) {
        const auto* task = static_cast<THttpTask*>(sender);
        const QString root = document && state == htsSuccess
                                 ? document->GetDocumentElement()->NodeName()
                                 : QString();
        std::printf("%s state %d", task->URL.c_str(), state);
        if (!root.isEmpty()) std::printf(" %s", root.toUtf8().constData());
        std::printf("\n");
        std::fflush(stdout);
        ++received;
        if (state != htsSuccess) ++failed;
    }
    int received = 0;
    int failed = 0;
};

int RunPool(const Options& options) {
    THttpThreadPool& pool = GetHttpThreadPool();
    pool.WorkerTimeout = options.timeout;
    PoolReporter reporter;
    for (const std::string& url : options.urls) {
        HttpGetXML(url, THttpXMLDoneEvent(&reporter, &PoolReporter::XMLDone));
    }
    const int count = static_cast<int>(options.urls.size());
    while (reporter.received < count) CheckSynchronize(std::chrono::milliseconds(50));
    return reporter.failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseArguments(argc, argv, options)) return Usage();
    return options.pool ? RunPool(options) : RunOne(options);
}
