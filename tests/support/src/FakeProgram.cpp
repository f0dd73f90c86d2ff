/*
 * Puts an executable shell script first on PATH for the object's lifetime, or, with an empty body,
 * leaves PATH only a folder where no script is written; the destructor restores the old value.
 */
#include "testsupport/FakeProgram.h"

#include <sys/stat.h>

#include <cstdlib>

#include "testsupport/ScratchFolder.h"

namespace testsupport {

FakeProgram::FakeProgram(const std::filesystem::path& folder, const std::string& name,
                         const std::string& body) {
    const std::filesystem::path bin = folder / (body.empty() ? "no-" + name : name);
    std::filesystem::create_directories(bin);
    const char* path = std::getenv("PATH");
    // Copied at once, since setenv may invalidate getenv's pointer.
    m_oldPath = path ? path : "/usr/bin:/bin";
    if (body.empty()) {
        ::setenv("PATH", bin.c_str(), 1);
        return;
    }
    WriteFileBytes(bin / name, "#!/bin/sh\n" + body);
    ::chmod((bin / name).c_str(), 0755);
    ::setenv("PATH", (bin.string() + ":" + m_oldPath).c_str(), 1);
}

FakeProgram::~FakeProgram() {
    ::setenv("PATH", m_oldPath.c_str(), 1);
}

}  // namespace testsupport
