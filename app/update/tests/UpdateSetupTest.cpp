// The checks a downloaded setup passes (digest and signature with the maker's key), the file
// name taken from its address, the private folder and file it is written to, the key files and
// the opener.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <string>
#include <vector>

#include "UpdateSigner.h"
#include "jqcontrols/SSLInterface.h"
#include "kqcontrols/WideFileUtils.h"
#include "testsupport/ScratchFolder.h"
#include "update/UpdateSetup.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

QString Q(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Uses lstat, so a symbolic link would report its own mode and not that of its target. The mask
// drops the file type and keeps the permission bits with set-user-ID, set-group-ID and sticky.
mode_t ModeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

// googletest builds a new fixture for each test, so every test has its own scratch folder and its
// own key pair.
class UpdateSetupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetSSLLibraryPath(SEALINK_LIBRARY); }

    testsupport::ScratchFolder m_scratch;
    updatetest::UpdateSigner m_signer;
};

TEST_F(UpdateSetupTest, OnlyASetupWithItsDigestAndTheMakersSignatureVerifies) {
    const QByteArray bytes("#!/bin/sh\nexit 0\n");
    const auto setup = m_scratch / "setup.run";
    WriteFileBytes(setup, bytes.toStdString());
    TUpdateResponse reply;
    m_signer.SignSetup(bytes, "2.1.0.0", reply);
    const updatetest::UpdateSigner other;
    // Has the right shape, 64 hex digits as for any SHA-256, but not the value of this setup.
    const QString otherDigest = QString(64, u'0');

    struct Case {
        const char* name;
        QString version, digest, signature;
        const TUpdateKey* key;
        TSetupCheck check;
    };
    const QString& sha = reply.ExeSha256;
    const QString& sig = reply.ExeSignature;
    // The rows depart from the good one to reach one result each. "Other digest" carries a correct
    // signature for the wrong digest, so only the file's bytes can give it away. A digest must be
    // 64 lower-case hex digits. Forty base64 characters decode to 30 bytes, short of the 64 of an
    // Ed25519 signature, and "!" is not in the base64 alphabet. Text of the wrong form is told
    // apart from a well-formed value that does not match.
    const Case cases[] = {
        {"good", "2.1.0.0", sha, sig, &m_signer.PublicKey(), TSetupCheck::Verified},
        {"other digest", "2.1.0.0", otherDigest,
         m_signer.Sign(UpdateSignedText("2.1.0.0", otherDigest)), &m_signer.PublicKey(),
         TSetupCheck::DigestMismatch},
        {"upper-case digest", "2.1.0.0", sha.toUpper(), sig, &m_signer.PublicKey(),
         TSetupCheck::BadDigestText},
        {"short digest", "2.1.0.0", sha.left(62), sig, &m_signer.PublicKey(),
         TSetupCheck::BadDigestText},
        {"signed for another version", "2.2.0.0", sha, sig, &m_signer.PublicKey(),
         TSetupCheck::SignatureMismatch},
        {"signature of other text", "2.1.0.0", sha, m_signer.Sign("Quellary-Update\n2.1.0.0\n"),
         &m_signer.PublicKey(), TSetupCheck::SignatureMismatch},
        {"wrong key", "2.1.0.0", sha, sig, &other.PublicKey(), TSetupCheck::SignatureMismatch},
        {"built-in key", "2.1.0.0", sha, sig, &BuiltInUpdateKey(), TSetupCheck::SignatureMismatch},
        {"no signature", "2.1.0.0", sha, "", &m_signer.PublicKey(), TSetupCheck::BadSignatureText},
        {"cut signature", "2.1.0.0", sha, sig.left(40), &m_signer.PublicKey(),
         TSetupCheck::BadSignatureText},
        {"not base64", "2.1.0.0", sha, QString(sig).replace(0, 2, "!!"), &m_signer.PublicKey(),
         TSetupCheck::BadSignatureText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString digest;
        EXPECT_EQ(VerifyUpdateSetup(Q(setup), c.version, c.digest, c.signature, *c.key, &digest),
                  c.check);
        // The output is the digest computed from the file, so it is the same in each row, even
        // where the expected digest or the signature is malformed.
        EXPECT_EQ(digest, sha);
    }
    EXPECT_EQ(
        VerifyUpdateSetup(Q(m_scratch / "missing"), "2.1.0.0", sha, sig, m_signer.PublicKey()),
        TSetupCheck::Unreadable);
    // A setup changed after it was checked fails the next check.
    WriteFileBytes(setup, bytes.toStdString() + "echo more\n");
    // Digest, signature and key are those of the good row, so the result comes from the changed
    // bytes alone: the file is read again on each call.
    EXPECT_EQ(VerifyUpdateSetup(Q(setup), "2.1.0.0", sha, sig, m_signer.PublicKey()),
              TSetupCheck::DigestMismatch);
}

TEST_F(UpdateSetupTest, TheFileNameIsTheAddressesLastPartOrAFixedSafeName) {
    const QString safe = QStringLiteral("QuellarySetup.bin");
    // The query and fragment are cut off first, so the slash in `?x=1/y` does not count. A plain
    // backslash or colon separates parts as a slash does. Percent codes are decoded after the
    // split, and a separator that appears only then makes the name unusable: `..%2F..%2Fbashrc`
    // gives the fixed name, not `bashrc`. Names with a leading dot, a line break or bytes that are
    // not UTF-8 are refused too. The limit is 128 characters, tested on both sides.
    const std::pair<QString, QString> cases[] = {
        {"https://u.example/dl/QuellarySetup-2.1.run", "QuellarySetup-2.1.run"},
        {"https://u.example/dl/setup%20new.run?x=1/y#z", "setup new.run"},
        {"https://u.example/dl\\sub\\setup.run", "setup.run"},
        {"https://u.example/dl/a:setup.run", "setup.run"},
        {"https://u.example/dl/", safe},
        {"https://u.example", safe},
        {"https://u.example/dl/..", safe},
        {"https://u.example/dl/%2E%2E", safe},
        {"https://u.example/dl/.hidden", safe},
        {"https://u.example/dl/..%2F..%2Fbashrc", safe},
        {"https://u.example/dl/a%5Cb", safe},
        {"https://u.example/dl/line%0Abreak", safe},
        {"https://u.example/dl/bad%FFbyte", safe},
        {"https://u.example/dl/" + QString(129, u'a'), safe},
        {"https://u.example/dl/" + QString(128, u'a'), QString(128, u'a')},
    };
    for (const auto& [url, name] : cases) EXPECT_EQ(SetupFileName(url), name) << url.toStdString();
}

TEST_F(UpdateSetupTest, SetupFilesArePrivateFreshAndNeverExecutable) {
    // Three folder levels below the scratch folder, which the first call has to create itself.
    const QString root = Q(m_scratch / "cache/Quellary/Update");
    QString first;
    QString second;
    // The result is an open descriptor that the caller must close, and the path comes back through
    // the last argument. The same root and name are used twice to show that the second call does
    // not reuse the first file.
    const int a = CreateSetupFile(root, "setup.run", first);
    const int b = CreateSetupFile(root, "setup.run", second);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ::close(a);
    ::close(b);
    EXPECT_NE(first, second);
    // Mode 0700 is required of each level and of the file's own folder, not just of the innermost
    // one.
    for (const QString& folder : {root, Q(m_scratch / "cache/Quellary"), Q(m_scratch / "cache"),
                                  QFileInfo(first).absolutePath()})
        EXPECT_EQ(ModeOf(folder), 0700u) << folder.toStdString();
    EXPECT_EQ(ModeOf(first), 0600u);
    EXPECT_TRUE(first.startsWith(root + "/setup-")) << first.toStdString();
    EXPECT_TRUE(first.endsWith("/setup.run"));
    // Removing a setup takes its own folder with it. The second setup lives in another folder and
    // stays.
    RemoveSetupFile(first);
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(first).absolutePath()));
    EXPECT_TRUE(QFileInfo::exists(second));

    // A root that is not a folder gives no file.
    WriteFileBytes(m_scratch / "plain", "x");
    // Starts with a value, so that the failed call can be seen to clear it.
    QString none = QStringLiteral("left");
    EXPECT_EQ(CreateSetupFile(Q(m_scratch / "plain/Update"), "setup.run", none), -1);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(UpdateSetupTest, DownloadsGoUnderTheUsersCacheFolder) {
    // The environment belongs to the whole process, so the old value is put back at the end; the
    // checks between are not fatal and cannot skip that.
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", "/tmp/cache-of-test");
    EXPECT_EQ(UpdateDownloadRoot(), "/tmp/cache-of-test/Quellary/Update");
    // An empty or relative value counts as unset, and the folder falls back to .cache in the home
    // folder.
    for (const char* ignored : {"", "relative/cache"}) {
        qputenv("XDG_CACHE_HOME", ignored);
        EXPECT_EQ(UpdateDownloadRoot(), QDir::homePath() + "/.cache/Quellary/Update");
    }
    qputenv("XDG_CACHE_HOME", saved);
}

TEST_F(UpdateSetupTest, KeysAreReadAsBase64TextOrRawBytes) {
    const TUpdateKey& key = m_signer.PublicKey();
    const QByteArray raw(reinterpret_cast<const char*>(key.data()), int(key.size()));
    EXPECT_EQ(ParseUpdateKey(raw.toBase64()), key);
    EXPECT_EQ(ParseUpdateKey(" " + raw.toBase64() + "\n"), key);
    // Forty characters decode to 30 bytes instead of 32, and "AAAA" follows text that is already
    // complete. The raw bytes are refused here as well: only the file reader below accepts that
    // form.
    for (const QByteArray& bad :
         {QByteArray(), raw.toBase64().left(40), raw.toBase64() + "AAAA", QByteArray("!!!!"), raw})
        EXPECT_FALSE(ParseUpdateKey(bad)) << bad.toStdString();

    WriteFileBytes(m_scratch / "raw.pub", raw.toStdString());
    WriteFileBytes(m_scratch / "text.pub", raw.toBase64().toStdString() + "\n");
    WriteFileBytes(m_scratch / "junk.pub", "not a key\n");
    EXPECT_EQ(ReadUpdateKeyFile(Q(m_scratch / "raw.pub")), key);
    EXPECT_EQ(ReadUpdateKeyFile(Q(m_scratch / "text.pub")), key);
    EXPECT_FALSE(ReadUpdateKeyFile(Q(m_scratch / "junk.pub")));
    EXPECT_FALSE(ReadUpdateKeyFile(Q(m_scratch / "missing.pub")));

    // The program holds the key of the shipped key file.
    EXPECT_EQ(ReadUpdateKeyFile(SOURCE_FOLDER "/data/update/UpdateKey.pub"), BuiltInUpdateKey());
}

TEST_F(UpdateSetupTest, TheOpenerGetsTheSetupAsItsOneArgument) {
    const auto setup = m_scratch / "setup with blank.run";
    WriteFileBytes(setup, "x");
    std::vector<std::string> opened;
    // The recorder refers to a local variable, so the saved opener must be back in place before
    // the test returns.
    const TShellOpener saved = SetShellOpener([&opened](const std::string& argument) {
        opened.push_back(argument);
        return true;
    });
    EXPECT_TRUE(OpenUpdateSetup(Q(setup)));
    // A missing file and a relative path are turned down before the opener is called, which is why
    // one recorded argument is expected below. The blank in the name must not split it.
    EXPECT_FALSE(OpenUpdateSetup(Q(m_scratch / "missing.run")));
    EXPECT_FALSE(OpenUpdateSetup("relative.run"));
    SetShellOpener(saved);
    EXPECT_EQ(opened, std::vector<std::string>{setup.string()});
    // Opening hands the file over as it is: it is never made executable.
    EXPECT_EQ(ModeOf(Q(setup)) & 0111, 0u);
}

}  // namespace
