/*
 * Prepares a place for a downloaded setup, decides whether the file is the one the publisher
 * signed, and opens it. SetupFileName and CreateSetupFile give the download a private folder and
 * an open file, and RemoveSetupFile takes both away again. VerifyUpdateSetup ties the file to the
 * reply by its SHA-256 and ties digest and version to the key by an Ed25519 signature.
 * OpenUpdateSetup does no checking itself, so callers have to verify first.
 */
#include "update/UpdateSetup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/OnlineService.h"
#include "jqcontrols/SSLInterface.h"
#include "kqcontrols/WideFileUtils.h"

namespace {

// A name the download falls back to when the address gives no usable one.
const QString kFallbackSetupName = QStringLiteral("QuellarySetup.bin");
// Counted in UTF-8 bytes, not characters: an "ä" takes two of them.
constexpr int kMaxSetupNameBytes = 128;
// The shell's "show normally".
constexpr int kShowNormal = 1;

// Upper-case digits fail because the digest is later compared as text with the output of toHex(),
// which is lower-case.
bool IsLowerHex(const QString& text, int length) {
    if (text.size() != length) return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f'))) return false;
    }
    return true;
}

// Strict base64 of exactly `size` bytes; empty otherwise.
QByteArray DecodeBase64(const QByteArray& text, int size) {
    // Without the abort option Qt skips invalid characters, and damaged text could still decode to
    // the right length.
    const auto decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != size) return {};
    return decoded.decoded;
}

// Makes the folder and its missing parents, each new one private to the user.
bool MakePrivatePath(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    if (path.isEmpty() || path[0] != '/') return false;
    // The loop runs one step past the last character so that the final part is made too: "/a/b"
    // makes "/a", then "/a/b". Folders that exist already are accepted and keep their mode.
    for (qsizetype end = 1; end <= path.size(); ++end) {
        if (end < path.size() && path[end] != '/') continue;
        const QByteArray part = path.left(end);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat info {};
    // EEXIST is also reported when the last part is a plain file, so the result is checked to be a
    // folder.
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

// Surrounding white space is trimmed because strict decoding would fail on the line end of a key
// file.
std::optional<TUpdateKey> ParseUpdateKey(const QByteArray& text) {
    const QByteArray raw = DecodeBase64(text.trimmed(), int(TUpdateKey().size()));
    if (raw.isEmpty()) return std::nullopt;
    TUpdateKey key;
    std::memcpy(key.data(), raw.constData(), key.size());
    return key;
}

std::optional<TUpdateKey> ReadUpdateKeyFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // The read is capped so that a large file named by mistake is not loaded whole; a 32-byte key
    // takes 44 base64 characters.
    const QByteArray data = file.read(4096);
    // A file of exactly 32 bytes holds the raw key; anything else is its base64 text.
    if (data.size() == qsizetype(TUpdateKey().size()) && file.atEnd()) {
        TUpdateKey key;
        std::memcpy(key.data(), data.constData(), key.size());
        return key;
    }
    return ParseUpdateKey(data);
}

// Parsed once, on the first call. value() throws if the built-in text is not a valid key.
const TUpdateKey& BuiltInUpdateKey() {
    // QUELLARY_UPDATE_KEY is the text of data/update/UpdateKey.pub, checked when configuring.
    static const TUpdateKey key = ParseUpdateKey(QByteArrayLiteral(QUELLARY_UPDATE_KEY)).value();
    return key;
}

// These are the exact bytes the signature covers, so the signing side must build the same ones:
// "Quellary-Update", the version and the digest, each ended by a newline. Because the version is
// included, a setup signed for 2.0 does not verify when offered as 2.1.
QByteArray UpdateSignedText(const QString& version, const QString& sha256Hex) {
    return "Quellary-Update\n" + version.toUtf8() + '\n' + sha256Hex.toUtf8() + '\n';
}

TSetupCheck VerifyUpdateSetup(const QString& path, const QString& version, const QString& sha256Hex,
                              const QString& signatureBase64, const TUpdateKey& key,
                              QString* digest) {
    // The digest is cleared first and set once the file is hashed, so a caller can still report it
    // after a mismatch. Null means it is not wanted.
    if (digest) digest->clear();
    // A missing library or function ends as Unreadable, like a file that cannot be hashed, so
    // Verified is never returned without both checks.
    const TSSLFunctions* crypto = LoadSSLFunctions();
    std::uint8_t actual[32];
    if (!crypto || !crypto->Sha256File || !crypto->VerifyEd25519 ||
        crypto->Sha256File(QFile::encodeName(path).constData(), actual) != 1)
        return TSetupCheck::Unreadable;
    const QByteArray actualHex =
        QByteArray(reinterpret_cast<const char*>(actual), sizeof actual).toHex();
    if (digest) *digest = QString::fromLatin1(actualHex);
    if (!IsLowerHex(sha256Hex, 64)) return TSetupCheck::BadDigestText;
    if (actualHex != sha256Hex.toLatin1()) return TSetupCheck::DigestMismatch;
    const QByteArray signature = DecodeBase64(signatureBase64.trimmed().toLatin1(), 64);
    if (signature.isEmpty()) return TSetupCheck::BadSignatureText;
    const QByteArray message = UpdateSignedText(version, sha256Hex);
    // Success is exactly 1; other results, errors included, count as a mismatch.
    if (crypto->VerifyEd25519(key.data(), message.constData(), std::int32_t(message.size()),
                              reinterpret_cast<const std::uint8_t*>(signature.constData())) != 1)
        return TSetupCheck::SignatureMismatch;
    return TSetupCheck::Verified;
}

QString SetupCheckText(TSetupCheck check) {
    switch (check) {
        case TSetupCheck::Verified:
            return QStringLiteral("verified");
        case TSetupCheck::Unreadable:
            return QStringLiteral("the setup cannot be read");
        case TSetupCheck::BadDigestText:
            return QStringLiteral("the reply's digest is not a SHA-256 in lower-case hex");
        case TSetupCheck::DigestMismatch:
            return QStringLiteral("digest mismatch");
        case TSetupCheck::BadSignatureText:
            return QStringLiteral("the reply's signature is missing or malformed");
        case TSetupCheck::SignatureMismatch:
            return QStringLiteral("signature does not verify");
    }
    return {};
}

QString UpdateDownloadRoot() {
    return UserCacheFolder() + QStringLiteral("/Update");
}

QString SetupFileName(const QString& exeUrl) {
    // The path as written: after the scheme and the authority, before the query and fragment.
    QString path = exeUrl;
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0) path.truncate(cut);
    if (const qsizetype scheme = path.indexOf(QLatin1String("://")); scheme >= 0) {
        // An address with no path leaves an empty string and so the fallback name, not the host
        // name.
        const qsizetype slash = path.indexOf(u'/', scheme + 3);
        path = slash >= 0 ? path.mid(slash) : QString();
    }
    const qsizetype last =
        std::max({path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'), path.lastIndexOf(u':')});
    // Decoding happens after the split, so an encoded %2F turns into a slash inside the name and
    // is refused below instead of starting a new path part.
    const QString name = QUrl::fromPercentEncoding(path.mid(last + 1).toUtf8());
    const bool usable = !name.isEmpty() && !name.startsWith(u'.') &&
                        name.toUtf8().size() <= kMaxSetupNameBytes &&
                        std::none_of(name.begin(), name.end(), [](QChar c) {
                            const char16_t u = c.unicode();
                            return u < 0x20 || u == 0x7f || u == '/' || u == '\\' || u == ':' ||
                                   c.isSurrogate() || u == 0xfffd;
                        });
    return usable ? name : kFallbackSetupName;
}

// On success the caller owns the returned descriptor and has to close it. On failure the result is
// -1, path is empty and the new folder is removed.
int CreateSetupFile(const QString& root, const QString& name, QString& path) {
    path.clear();
    if (!MakePrivatePath(root)) return -1;
    // mkdtemp replaces the six X in this buffer and creates the folder with mode 0700, so setups
    // of the same name never meet.
    QByteArray folder = QFile::encodeName(root) + "/setup-XXXXXX";
    if (!::mkdtemp(folder.data())) return -1;
    const QByteArray file = folder + '/' + QFile::encodeName(name);
    // O_EXCL refuses a file that is already there, O_NOFOLLOW a symbolic link, and O_CLOEXEC
    // closes the descriptor in programs started by exec.
    const int fd =
        ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The mode is set whatever the umask took away: read and write for the user, nothing else.
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(file.constData());
        }
        ::rmdir(folder.constData());
        return -1;
    }
    path = QFile::decodeName(file);
    return fd;
}

// Expects a path from CreateSetupFile, since the enclosing folder goes as well. The file is
// unlinked first because rmdir removes empty folders only; failures are ignored.
void RemoveSetupFile(const QString& path) {
    if (path.isEmpty()) return;
    const QByteArray file = QFile::encodeName(path);
    ::unlink(file.constData());
    const qsizetype slash = file.lastIndexOf('/');
    if (slash > 0) ::rmdir(file.left(slash).constData());
}

bool OpenUpdateSetup(const QString& path) {
    // ShellExecute's convention: values up to 32 are error codes.
    return WideShellExecute(0, QStringLiteral("open"), path, {}, {}, kShowNormal) > 32;
}
