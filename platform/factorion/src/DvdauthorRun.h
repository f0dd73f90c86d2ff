// One run of dvdauthor as a child program, started by argument vector (never through a shell):
// "dvdauthor -o <folder> -x <instructions>", found on PATH, in a process group of its own (the
// terminal's signals go to the caller only). Its standard output and error come through one
// pipe; the reader gets them line by line (dvdauthor ends status lines with a carriage return)
// and a copy goes into a log file. Kill may be called from any thread, also while another thread
// reads; the child is always reaped, at the latest when the run is destroyed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

class DvdauthorRun {
public:
    // What the log file takes of dvdauthor's output; later output is read but not recorded.
    static constexpr std::int64_t kLogCapacity = 1 << 20;

    DvdauthorRun() = default;
    DvdauthorRun(const DvdauthorRun&) = delete;
    DvdauthorRun& operator=(const DvdauthorRun&) = delete;
    // Kills and reaps a child that is still there.
    ~DvdauthorRun();

    // Starts the child; 0, or the error number of what failed (ENOENT: no dvdauthor on PATH).
    int Start(const std::string& folder, const std::string& instructions);
    // Reads until the child closes its output, handing each line without its end to `line` and
    // writing everything read to the descriptor `log` (-1 for none), up to kLogCapacity bytes.
    void ReadLines(int log, const std::function<void(std::string_view)>& line);
    // Waits until the child ended and reaps it; its wait status, or -1 without a child.
    int Wait();
    // Ends the child with SIGKILL unless it was reaped already.
    void Kill();

private:
    std::mutex m_lock;  // the child's id against a reaping Wait
    pid_t m_child = -1;
    int m_output = -1;  // the pipe's reading end
};
