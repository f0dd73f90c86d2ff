/*
 * Keeps, finds and forgets passwords through libsecret's blocking calls and hands these operations
 * out as a table of function pointers, the only way in from outside. Each service call starts with
 * a null GError and ends in Outcome, which turns it into 1, or 0 with a message. Text for the
 * caller is copied by CopyText onto GLib's heap, so FreeText can release passwords and messages
 * alike.
 */
#include "keyring/Keyring.h"

#include <libsecret/secret.h>

#include <cstring>

namespace {

constexpr char kAccountAttribute[] = "account";

const SecretSchema& VideoSiteSchema() {
    static const SecretSchema schema = [] {
        // Zeroed first, so the attribute after the only one has a null name, which ends the list
        // for libsecret.
        SecretSchema made{};
        made.name = "org.quellary.VideoSite";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {kAccountAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return schema;
}

char* CopyText(const char* text) {
    const std::size_t length = std::strlen(text);
    // g_malloc ends the program when memory runs out, so the result needs no null check.
    char* copy = static_cast<char*>(g_malloc(length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

// 1 when there was no failure; else 0 with the failure's message (freed), never empty.
std::int32_t Outcome(GError* error, char** message) {
    if (!error) return 1;
    if (message)
        *message = CopyText(error->message && *error->message ? error->message : "no message");
    // Only now, as the message was copied out of the error. On success the message pointer is not
    // written, so callers set it to null beforehand.
    g_error_free(error);
    return 0;
}

GCancellable* Token(KeyringCancel cancel) {
    return static_cast<GCancellable*>(cancel);
}

KeyringCancel NewCancel() {
    return g_cancellable_new();
}

void Cancel(KeyringCancel cancel) {
    if (cancel) g_cancellable_cancel(Token(cancel));
}

void FreeCancel(KeyringCancel cancel) {
    // Drops the reference NewCancel made; no call may still be using the token.
    if (cancel) g_object_unref(cancel);
}

std::int32_t OpenSession(KeyringCancel cancel, char** message) {
    GError* error = nullptr;
    SecretService* service =
        secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, Token(cancel), &error);
    // Only the outcome counts, so the service reference is given back at once.
    if (service) g_object_unref(service);
    return Outcome(error, message);
}

std::int32_t Lookup(KeyringCancel cancel, const char* account, char** password, char** message) {
    GError* error = nullptr;
    // Null without an error means no password is kept: the answer is 1 with a null password. The
    // closing nullptr ends the attribute list.
    gchar* found = secret_password_lookup_sync(&VideoSiteSchema(), Token(cancel), &error,
                                               kAccountAttribute, account, nullptr);
    if (password) {
        *password = found ? CopyText(found) : nullptr;
    }
    // Wipes and frees libsecret's own copy; the caller's copy is wiped by FreeText.
    if (found) secret_password_free(found);
    return Outcome(error, message);
}

std::int32_t Store(KeyringCancel cancel, const char* account, const char* label,
                   const char* password, char** message) {
    GError* error = nullptr;
    secret_password_store_sync(&VideoSiteSchema(), SECRET_COLLECTION_DEFAULT, label, password,
                               Token(cancel), &error, kAccountAttribute, account, nullptr);
    return Outcome(error, message);
}

std::int32_t Clear(KeyringCancel cancel, const char* account, char** message) {
    GError* error = nullptr;
    // The boolean result is passed over: it is also false when there was nothing to remove, which
    // counts as success here.
    secret_password_clear_sync(&VideoSiteSchema(), Token(cancel), &error, kAccountAttribute,
                               account, nullptr);
    return Outcome(error, message);
}

void FreeText(char* text) {
    if (!text) return;
    // Writing through volatile keeps the compiler from dropping the wipe as dead stores before the
    // free.
    volatile char* byte = text;
    while (*byte) *byte++ = 0;
    g_free(text);
}

}  // namespace

extern "C" KEYRING_API std::int32_t CreateKeyringInterface(TKeyringFunctions* table) {
    // The entries below must follow the field order of TKeyringFunctions. Cancel and FreeCancel
    // have the same signature, so the compiler would accept them swapped.
    if (!table) return 0;
    *table = TKeyringFunctions{NewCancel, Cancel, FreeCancel, OpenSession,
                               Lookup,    Store,  Clear,      FreeText};
    return 1;
}
