// A child process stopped in the middle of its work, for tests of what a killed or still running
// writer leaves: the child runs `start` on `target` and, once that succeeded, waits until it is
// killed. The parent goes on once the child has started; a child whose start failed ends, and
// Pid() is then -1.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

class ChildInTheMiddle {
public:
    using Start = bool (*)(const std::string& target);

    ChildInTheMiddle(const std::string& target, Start start) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            if (!start(target)) ::_exit(1);
            (void)!::write(ready[1], "x", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char said = 0;
        if (m_pid > 0 && ::read(ready[0], &said, 1) != 1) Kill();
        ::close(ready[0]);
    }
    ~ChildInTheMiddle() { Kill(); }
    ChildInTheMiddle(const ChildInTheMiddle&) = delete;
    ChildInTheMiddle& operator=(const ChildInTheMiddle&) = delete;

    pid_t Pid() const { return m_pid; }
    void Kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};
