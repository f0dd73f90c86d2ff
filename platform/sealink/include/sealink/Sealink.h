// Sealink, the TLS library the main program loads at its first TLS session (libSealink.so in the
// program folder, loaded with dlopen; nothing links it). Its one export, CreateSSLInterface, fills
// a table of plain C functions; the program reaches TLS only through that table.
//
// This stand-in runs TLS over OpenSSL 3 in the safe form: every context verifies the peer against
// OpenSSL's default verify paths (the system store, or the store that SSL_CERT_FILE /
// SSL_CERT_DIR name), speaks TLS 1.2 at least, and every session must be given the server's name
// (slot 17) before its handshake: the name is sent as SNI and checked against the certificate (an
// IP literal is checked against the certificate's IP addresses). A session whose check fails
// fails its handshake; slot 19 then tells why.
//
// Handles are opaque machine words (pointers to the library's own records). Sessions work on
// non-blocking sockets: read, write, peek and the handshake answer SealinkWantRead or
// SealinkWantWrite when the socket must become readable or writable before the call is repeated.
//
// It also holds the program's two checks of downloaded files (slots 20 and 21), so that every
// use of OpenSSL stays in this one library: the SHA-256 digest of a file and the check of an
// Ed25519 signature.
#pragma once

#include <cstdint>

#define SEALINK_API __attribute__((visibility("default")))

extern "C" {

typedef void* SealinkHandle;

// Results of the handshake, read, write and peek slots beside a positive byte count (handshake:
// 1 for done).
enum SealinkResult : std::int32_t {
    SealinkClosed = 0,      // the peer closed the TLS connection
    SealinkError = -1,      // failed; slot 19 tells why
    SealinkWantRead = -2,   // wait until the socket is readable, then call again
    SealinkWantWrite = -3,  // wait until the socket is writable, then call again
};

// The function table, one machine word per slot in this order. Slots the program does not call
// stay null.
struct TSSLFunctions {
    std::int32_t (*LibraryStartup)();                                      // 0
    void* Unused1;                                                         // 1
    void* Unused2;                                                         // 2
    SealinkHandle (*ClientMethod)();                                       // 3
    void* Unused4;                                                         // 4
    void* Unused5;                                                         // 5
    SealinkHandle (*NewContext)(SealinkHandle method);                     // 6: 0 on failure
    void (*FreeContext)(SealinkHandle context);                            // 7
    SealinkHandle (*NewSession)(SealinkHandle context);                    // 8: 0 on failure
    void (*FreeSession)(SealinkHandle session);                            // 9
    std::int32_t (*AttachSocket)(SealinkHandle session, std::int32_t fd);  // 10: 1 or 0
    std::int32_t (*Connect)(SealinkHandle session);                        // 11: 1 done, or result
    std::int32_t (*Write)(SealinkHandle session, const void* bytes, std::int32_t count);  // 12
    std::int32_t (*Read)(SealinkHandle session, void* buffer, std::int32_t count);        // 13
    std::int32_t (*Shutdown)(SealinkHandle session);                                      // 14
    void* Unused15;                                                                       // 15
    std::int32_t (*Peek)(SealinkHandle session, void* buffer, std::int32_t count);        // 16
    // 17: the server name (UTF-8 host name or IP literal) sent as SNI and checked against the
    // certificate; 1 when accepted, 0 for an empty or unusable name.
    std::int32_t (*SetHost)(SealinkHandle session, const char* name);
    // 18: decrypted bytes ready to read without touching the socket.
    std::int32_t (*Pending)(SealinkHandle session);
    // 19: why the session's last call failed (empty when nothing failed); valid until the next
    // call on the session. A null session answers the calling thread's last context failure.
    const char* (*LastErrorText)(SealinkHandle session);
    // 20: the SHA-256 digest of the file at `path` (UTF-8), read in blocks, into `out32` (32
    // bytes); 1 on success, 0 when the file cannot be read (then `out32` is left as it was).
    std::int32_t (*Sha256File)(const char* path, std::uint8_t* out32);
    // 21: 1 when `signature64` (64 bytes) is a valid Ed25519 signature (RFC 8032) of the
    // `length` bytes of `message` by `publicKey32` (32 raw bytes); 0 for any other case,
    // including null arguments and a negative length.
    std::int32_t (*VerifyEd25519)(const std::uint8_t* publicKey32, const void* message,
                                  std::int32_t length, const std::uint8_t* signature64);
};

// Fills every slot of `table`; 1 on success, 0 for a null table.
SEALINK_API std::int32_t CreateSSLInterface(TSSLFunctions* table);

typedef std::int32_t (*CreateSSLInterfaceFunction)(TSSLFunctions* table);
}
