// TSecretServiceStore: the desktop's Secret Service (through libKeyring.so, over libsecret,
// loaded at the store's first call) as the program's password store. Each account's password is
// one item of the default collection (the login keyring) of the schema "org.quellary.VideoSite",
// found by its attribute "account" (the account name).
//
// The Secret Service's calls can wait: for the message bus, for the service to start, for an
// unlock prompt. They run on a thread of the store's own, one after another, never on the
// caller's thread. Answers and Lookup wait for their answer at most kSecretAnswerWait; Store and
// Remove are queued and not waited for; the destructor waits at most kSecretAnswerWait for the
// queued writes. A call that fails, or that is not answered in time (it is then cancelled), makes
// the store silent for the rest of the run: every later call answers at once with nothing, so a
// desktop without a Secret Service (no message bus, no service) costs one failed call and no
// delay after it. The failure is logged once; passwords are never logged.
#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "core/SecretStore.h"

inline constexpr std::chrono::milliseconds kSecretAnswerWait{2000};

class TSecretServiceStore final : public TSecretStore {
public:
    TSecretServiceStore();
    ~TSecretServiceStore() override;

    bool Answers() override;
    QString Lookup(const QString& account) override;
    void Store(const QString& account, const QString& password) override;
    void Remove(const QString& account) override;

    // The queue of calls and the store's state, shared with its thread.
    struct TShared;

private:
    std::shared_ptr<TShared> m_shared;
    std::thread m_thread;
    bool m_probed = false;
};
