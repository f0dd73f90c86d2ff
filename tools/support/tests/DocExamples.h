// The command lines docs/tools.md shows, each with the runs that try it as a newcomer would: the
// tool started from the build on small files the test makes, its exit code and what it prints.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace docexamples {

// How a run ends.
enum class Ending {
    Exits,       // by itself, with the code
    StaysOpen,   // never by itself (a window until the user closes it): still running once it
                 // has shown, then ended by the test
    Background,  // started first and left running while the later runs talk to it; ended by
                 // the test after them
};

// One start of a tool. The command is split at blanks, single quotes keeping a text whole, and
// "{name}" stands for a file or folder of the test (DocExamplesTest.cpp names them).
struct ToolRun {
    std::string command;
    int code = 0;
    std::string output = {};  // a pattern standard output must hold ("" for anything)
    Ending ending = Ending::Exits;
    // Files the run must have written (beside the run's folder, or as expanded); those named
    // "*.png" must be PNG pictures.
    std::vector<std::string> files = {};
};

struct Example {
    std::string name;
    // The document's lines of the command (a code block's lines, or an example in the text),
    // white space between words as one blank.
    std::vector<std::string> shown;
    // Runs that make what the example needs, of any tool; each must exit with 0.
    std::vector<std::string> setup;
    // The runs of the shown tool: every option they give is one the shown lines name.
    std::vector<ToolRun> runs;
};

const std::vector<Example>& Examples();

// An example by its name in the tests' messages.
void PrintTo(const Example& example, std::ostream* out);

}  // namespace docexamples
