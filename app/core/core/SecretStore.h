// TSecretStore: where the program keeps the video site's passwords, one per account name, outside
// the settings file. The option records (TYouTube) read and write them through the store the
// program installed; the running program installs the desktop's Secret Service
// (SecretServiceStore.h), tests install a store of their own.
//
// A store may not answer (no Secret Service on the desktop, no message bus, a locked keyring whose
// prompt was dismissed): then it keeps nothing and finds nothing, and the records keep the account
// names alone, so the output page asks for the password again.
#pragma once

#include <QString>

class TSecretStore {
public:
    virtual ~TSecretStore() = default;

    // Whether the store answers calls; false once it failed to answer one.
    virtual bool Answers() = 0;
    // The account's password; empty when the store holds none or does not answer.
    virtual QString Lookup(const QString& account) = 0;
    // Keeps the password under the account name, replacing the one kept before.
    virtual void Store(const QString& account, const QString& password) = 0;
    // Forgets the account's password.
    virtual void Remove(const QString& account) = 0;

protected:
    TSecretStore() = default;
    TSecretStore(const TSecretStore&) = delete;
    TSecretStore& operator=(const TSecretStore&) = delete;
};

// The store installed for the program, or one that never answers when none is.
TSecretStore& ProgramSecretStore();

// Makes a store the program's while it lives (not owned); the one before comes back after it.
class TSecretStoreScope {
public:
    explicit TSecretStoreScope(TSecretStore& store);
    ~TSecretStoreScope();
    TSecretStoreScope(const TSecretStoreScope&) = delete;
    TSecretStoreScope& operator=(const TSecretStoreScope&) = delete;

private:
    TSecretStore* m_previous;
};
