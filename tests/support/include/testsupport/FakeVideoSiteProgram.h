// The fake-video-site test program (tests/videosite) started by a test that runs clients as
// separate programs: it serves on 127.0.0.1 from its own folder until the test stops it, and
// leaves there what a client needs (ca.pem, port, update.pub) and what it received
// (requests.log, videos/).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class FakeVideoSiteProgram {
public:
    // Starts `program` with "--dir folder" (the folder is made when absent), a 60 s watchdog and
    // `arguments`, its standard output and error into folder/site.out and folder/site.err, and
    // waits up to 20 s until it has written its port or has ended.
    FakeVideoSiteProgram(const std::filesystem::path& program, const std::filesystem::path& folder,
                         const std::vector<std::string>& arguments = {});
    // Stops the program.
    ~FakeVideoSiteProgram();
    FakeVideoSiteProgram(const FakeVideoSiteProgram&) = delete;
    FakeVideoSiteProgram& operator=(const FakeVideoSiteProgram&) = delete;

    // Whether the program runs and serves.
    bool Ready() const;
    std::filesystem::path File(const std::string& name) const { return m_folder / name; }
    // The port it serves on; empty when it does not serve.
    std::string Port() const;
    // "https://127.0.0.1:<port>".
    std::string Url() const { return "https://127.0.0.1:" + Port(); }
    // What it wrote to its standard error.
    std::string Errors() const;
    // Ends the program with SIGTERM: its exit status, or -1 when it did not run or did not exit
    // by itself. Later calls answer -1.
    int Stop();

private:
    std::filesystem::path m_folder;
    pid_t m_child = -1;
};

}  // namespace testsupport
