// The path and token helpers of WideFileUtils: pure text work, '/' the only path delimiter.
#include "kqcontrols/WideFileUtils.h"

// Answers the position counted from 1, or 0 for none: "/a/b" gives 3. So left(i) keeps the
// delimiter and mid(i) starts right after it.
int WideLastDelimiter(const QString& delimiters, const QString& text) {
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text[i] != u'\0' && delimiters.contains(text[i])) return static_cast<int>(i + 1);
    }
    return 0;
}

QString WideIncludeTrailingBackslash(const QString& path) {
    return path.endsWith(u'/') ? path : path + u'/';
}

QString WideExtractFileDir(const QString& path) {
    int i = WideLastDelimiter(QStringLiteral("/"), path);
    // "/dir/file" gives "/dir", but the root "/file" keeps its delimiter and "//" stays.
    if (i > 1 && path[i - 1] == u'/' && path[i - 2] != u'/') --i;
    return path.left(i);
}

QString WideExtractFilePath(const QString& path) {
    return path.left(WideLastDelimiter(QStringLiteral("/"), path));
}

QString WideExtractFileName(const QString& path) {
    return path.mid(WideLastDelimiter(QStringLiteral("/"), path));
}

QString WideExtractFileExt(const QString& path) {
    // Looking for '/' as well keeps a dot in a folder name from counting: "/a.b/c" has no
    // extension, while "x.tar.gz" gives ".gz".
    const int i = WideLastDelimiter(QStringLiteral("./"), path);
    return i >= 1 && path[i - 1] == u'.' ? path.mid(i - 1) : QString();
}

int WideStrLen(const char16_t* text) {
    if (!text) return 0;
    int length = 0;
    while (text[length] != 0) ++length;
    return length;
}

// The position counts from 1 and is left past the delimiter for the next call: "a;b" from 1 gives
// "a" and 3, then "b" and 4. Neighbouring delimiters give an empty token, so test the position,
// not the token, for the end.
QString ExtractToken(const QString& text, int& position, const QString& delimiters) {
    const int start = position;
    if (start < 1) return {};
    while (position <= text.size()) {
        const QChar c = text[position - 1];
        // Characters from 256 up do not separate tokens, even when listed.
        if (c.unicode() < 256 && delimiters.contains(c)) {
            const QString token = text.mid(start - 1, position - start);
            ++position;
            return token;
        }
        if (position == text.size()) {
            ++position;
            return text.mid(start - 1);
        }
        ++position;
    }
    return {};
}
