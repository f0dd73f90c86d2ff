// Keyring, the desktop's Secret Service for the program's password store (libKeyring.so in the
// program folder, loaded at the store's first call; nothing links it), so that a run that keeps
// and finds no password never maps libsecret, GIO and GObject. Its one export,
// CreateKeyringInterface, fills a table of plain C functions over libsecret.
//
// Each password is one item of the default collection (the login keyring) of the schema
// "org.quellary.VideoSite", found by its attribute "account". The calls wait (for the message
// bus, for the service to start, for an unlock prompt) until they are answered or their cancel
// token is cancelled; a call that fails answers 0 and gives the failure's message (never empty),
// which the caller frees with FreeText.
#pragma once

#include <cstdint>

#define KEYRING_API __attribute__((visibility("default")))

extern "C" {

typedef void* KeyringCancel;

struct TKeyringFunctions {
    KeyringCancel (*NewCancel)();          // a cancel token, not yet cancelled
    void (*Cancel)(KeyringCancel cancel);  // cancels the calls under way and later ones
    void (*FreeCancel)(KeyringCancel cancel);
    // Opens a session with the service itself (starting it when the bus can), not only the bus.
    std::int32_t (*OpenSession)(KeyringCancel cancel, char** message);
    // The account's password (null when none is kept; freed with FreeText).
    std::int32_t (*Lookup)(KeyringCancel cancel, const char* account, char** password,
                           char** message);
    // Keeps the password under the label, replacing the account's earlier one.
    std::int32_t (*Store)(KeyringCancel cancel, const char* account, const char* label,
                          const char* password, char** message);
    // Forgets the account's password.
    std::int32_t (*Clear)(KeyringCancel cancel, const char* account, char** message);
    // Frees a message or a password (wiping a password's bytes first); null is ignored.
    void (*FreeText)(char* text);
};

// Fills the table; 1 on success.
KEYRING_API std::int32_t CreateKeyringInterface(TKeyringFunctions* table);
typedef std::int32_t (*CreateKeyringInterfaceFunction)(TKeyringFunctions* table);
}
