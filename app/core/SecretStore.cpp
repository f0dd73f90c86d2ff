/*
 * Holds the program's current secret store, at first one that never answers. A TSecretStoreScope
 * installs another and its destructor puts the previous one back, so scopes must end in reverse
 * order and each store must outlive its scope.
 */
#include "core/SecretStore.h"

namespace {

// The store of a program that installed none: it never answers.
class TSilentSecretStore final : public TSecretStore {
public:
    bool Answers() override { return false; }
    QString Lookup(const QString&) override { return QString(); }
    void Store(const QString&, const QString&) override {}
    void Remove(const QString&) override {}
};

TSecretStore*& Installed() {
    static TSilentSecretStore silent;
    static TSecretStore* installed = &silent;
    return installed;
}

}  // namespace

TSecretStore& ProgramSecretStore() {
    return *Installed();
}

TSecretStoreScope::TSecretStoreScope(TSecretStore& store) : m_previous(Installed()) {
    Installed() = &store;
}

TSecretStoreScope::~TSecretStoreScope() {
    Installed() = m_previous;
}
