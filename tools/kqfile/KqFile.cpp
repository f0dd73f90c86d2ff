// kqfile: the main program's file utilities from the command line, for reviewers and tests.
//
//   kqfile find <mask> [attr]        lists a search (attr decimal: 16 adds folders, 63 all):
//                                    Time (DOS, hex), Size, Attr (hex), Name
//   kqfile times <file>              creation, last access and last write, local time
//   kqfile settime <file> <time>     sets the last write time ("YYYY-MM-DD HH:MM:SS", local)
//   kqfile version <file>            the version note of a program ("none" without one)
//   kqfile switch <name> [args...]   finds -name or /name among this command line's arguments
#include <QDateTime>
#include <QString>
#include <cstdio>
#include <iostream>

#include "ToolSupport.h"
#include "kqcontrols/WideFileUtils.h"

namespace {

void Print(const QString& line) {
    std::cout << line.toStdString() << '\n';
}

QString DateTimeText(TDateTime value) {
    const TDateTimeParts p = DecodeDateTime(value);
    return Format(u"%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d",
                  {p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond});
}

int Find(const QString& mask, std::uint32_t attributes) {
    TSearchRecW search;
    int result = WideFindFirst(mask, attributes, search);
    if (result != 0) {
        Print(Format(u"no entries (error %d)", {result}));
        return 1;
    }
    for (; result == 0; result = WideFindNext(search)) {
        Print(Format(u"%.8x %12d %.2x %s", {search.Time, search.Size, search.Attr, search.Name}));
    }
    WideFindClose(search);
    return 0;
}

int Times(const QString& path) {
    TDateTime creation = 0, access = 0, write = 0;
    if (!GetFileTimes(path, creation, access, write)) {
        Print(QStringLiteral("no times (missing, or a folder)"));
        return 1;
    }
    Print(QStringLiteral("creation ") + DateTimeText(creation));
    Print(QStringLiteral("access   ") + DateTimeText(access));
    Print(QStringLiteral("write    ") + DateTimeText(write));
    return 0;
}

int SetTime(const QString& path, const QString& text) {
    const QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid()) {
        Print(QStringLiteral("the time must read YYYY-MM-DD HH:MM:SS"));
        return 2;
    }
    const TDateTime value =
        EncodeDate(when.date().year(), when.date().month(), when.date().day()) +
        EncodeTime(when.time().hour(), when.time().minute(), when.time().second(), 0);
    if (!SetFileTimes(path, std::nullopt, std::nullopt, value)) {
        Print(QStringLiteral("cannot set the time"));
        return 1;
    }
    return Times(path);
}

int Version(const QString& path) {
    const std::uint64_t version = GetFileVersion64(path);
    if (version == 0) {
        Print(QStringLiteral("none"));
        return 1;
    }
    Print(Format(u"%d.%d.%d.%d",
                 {static_cast<int>(version >> 48), static_cast<int>(version >> 32 & 0xFFFF),
                  static_cast<int>(version >> 16 & 0xFFFF), static_cast<int>(version & 0xFFFF)}));
    return 0;
}

int Switch(const QString& name) {
    QString value;
    if (!WideFindCmdLineSwitch(name, QStringLiteral("-/"), true, value)) {
        Print(QStringLiteral("not found"));
        return 1;
    }
    Print(QStringLiteral("found ") + value);
    return 0;
}

int Usage() {
    std::cerr << "usage: kqfile find <mask> [attr] | times <file> | settime <file> <time> |\n"
                 "       version <file> | switch <name> [args...]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const QString command = QString::fromUtf8(argv[1]);
    const QString first = QString::fromUtf8(argv[2]);
    if (command == u"find") {
        std::uint32_t attributes = 0;
        if (argc > 3 && !toolsupport::ParseNumber(argv[3], attributes)) return Usage();
        return Find(first, attributes);
    }
    if (command == u"times") return Times(first);
    if (command == u"settime" && argc == 4) return SetTime(first, QString::fromUtf8(argv[3]));
    if (command == u"version") return Version(first);
    if (command == u"switch") return Switch(first);
    return Usage();
}
