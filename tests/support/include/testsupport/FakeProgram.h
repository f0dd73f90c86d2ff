// A stand-in for an outside program (dvdauthor, genisoimage) that a test's code or the tool it
// runs starts by name from PATH: while it lives, PATH names first a folder of its own holding a
// shell script of that name with the test's body. An empty body stands for a missing program:
// PATH then names only an empty folder, so no program is found at all. Children started
// meanwhile (the tool under test) inherit that PATH.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class FakeProgram {
public:
    // The script's folder is `folder`/`name` (made when missing); the empty folder of a missing
    // program is `folder`/no-`name`.
    FakeProgram(const std::filesystem::path& folder, const std::string& name,
                const std::string& body);
    // PATH as it was.
    ~FakeProgram();
    FakeProgram(const FakeProgram&) = delete;
    FakeProgram& operator=(const FakeProgram&) = delete;

private:
    std::string m_oldPath;
};

}  // namespace testsupport
