// A gallery run on files: the script read from a file, the log and the picture of the form
// written to files, as the vcl-gallery command runs it.
#pragma once

#include <QString>
#include <string>

struct TGalleryFiles {
    std::string Script;
    std::string Log;
    std::string Shot;  // empty: no picture
};

// Runs the script and writes its log (after a failure too: what happened before it) and, when
// asked, the form's client area as a PNG picture. True when all went well; else `error` says
// what failed (a bad line or refused command names its line).
bool RunGalleryFiles(const TGalleryFiles& files, QString& error);
