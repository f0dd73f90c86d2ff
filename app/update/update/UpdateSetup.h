// The downloaded setup program of a live update and the checks it passes before anyone may open
// it. The update service names, beside the setup's address, its SHA-256 digest (hex) and an
// Ed25519 signature (base64) over the text "Quellary-Update\n<version>\n<digest>\n", made with
// the maker's private key; the program holds the public half (data/update/UpdateKey.pub, built
// in). A setup is kept only when its digest and the signature both check out; it is never made
// executable and never run: after the user agrees it is handed to xdg-open.
//
// Downloads go into a fresh folder (mode 0700) under $XDG_CACHE_HOME/Quellary/Update
// (~/.cache/Quellary/Update when the variable is unset or not absolute); the setup file is made
// there with O_EXCL and mode 0600.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// An Ed25519 public key: 32 raw bytes.
using TUpdateKey = std::array<std::uint8_t, 32>;

// The key the program is built with (data/update/UpdateKey.pub).
const TUpdateKey& BuiltInUpdateKey();
// A key file's text: the base64 of the 32 raw key bytes on one line (blanks and line breaks
// around it are ignored). Empty for anything else.
std::optional<TUpdateKey> ParseUpdateKey(const QByteArray& text);
// The same from a file; empty when it cannot be read or does not hold a key.
std::optional<TUpdateKey> ReadUpdateKeyFile(const QString& path);

// The text the signature is made over.
QByteArray UpdateSignedText(const QString& version, const QString& sha256Hex);

// How a setup's check ended.
enum class TSetupCheck {
    Verified,
    Unreadable,         // the file cannot be read, or the crypto library cannot be loaded
    BadDigestText,      // the reply's digest is not 64 hex digits
    DigestMismatch,     // the file's digest differs from the reply's
    BadSignatureText,   // the reply's signature is not the base64 of 64 bytes
    SignatureMismatch,  // the signature does not verify with the key
};

// Checks the file at `path` against the reply's digest and signature for `version` with `key`.
// `digest`, when given, receives the file's digest as lower-case hex (empty when unread).
TSetupCheck VerifyUpdateSetup(const QString& path, const QString& version, const QString& sha256Hex,
                              const QString& signatureBase64, const TUpdateKey& key,
                              QString* digest = nullptr);
// A short English reason for a check that failed ("digest mismatch", ...); "verified" for a
// good one. For logs and the command-line tool.
QString SetupCheckText(TSetupCheck check);

// The folder under which downloads are made.
QString UpdateDownloadRoot();
// The setup's file name: the part of the address's path after its last "/", "\" or ":" (query
// and fragment removed, percent-decoded). A name that is empty, longer than 128 bytes, holds a
// control character, a separator, starts with "." or is ".." becomes "QuellarySetup.bin".
QString SetupFileName(const QString& exeUrl);
// Makes a fresh folder (mode 0700) inside `root` (made 0700 when missing) and in it the file
// `name` with O_EXCL and mode 0600. Answers the open descriptor (the caller closes it) and the
// file's path, or -1 with the path empty.
int CreateSetupFile(const QString& root, const QString& name, QString& path);
// Deletes the setup file and its folder (the folder only when it is left empty).
void RemoveSetupFile(const QString& path);

// Hands the setup to the desktop's opener (xdg-open, one argument, no shell) through the
// program's replaceable shell opener (SetShellOpener). True when it was started.
bool OpenUpdateSetup(const QString& path);
