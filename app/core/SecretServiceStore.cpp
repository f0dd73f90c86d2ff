#include "core/SecretServiceStore.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "base/com/ModuleLoader.h"
#include "core/AppLog.h"
#include "keyring/Keyring.h"

namespace {

// The Secret Service's calls, from libKeyring.so, loaded at the first call (on the store's
// thread); null when the library cannot be loaded.
const TKeyringFunctions* Keyring() {
    static const TKeyringFunctions* const loaded = []() -> const TKeyringFunctions* {
        static TKeyringFunctions table{};
        const auto create = ProgramLibraryExport<CreateKeyringInterfaceFunction>(
            "libKeyring.so", "CreateKeyringInterface");
        return create && create(&table) == 1 ? &table : nullptr;
    }();
    return loaded;
}

// A call of the store's thread: answers the failure's message, empty when the service answered.
using TSecretCall = std::function<QString(const TKeyringFunctions&, KeyringCancel)>;

// The message of a failed call (freed).
QString TakeMessage(const TKeyringFunctions& keyring, char* message) {
    QString text = QString::fromUtf8(message ? message : "");
    keyring.FreeText(message);
    return text.isEmpty() ? QStringLiteral("no message") : text;
}

}  // namespace

struct TSecretServiceStore::TShared {
    TShared() = default;
    ~TShared() {
        if (cancellable) keyring->FreeCancel(cancellable);
    }
    TShared(const TShared&) = delete;
    TShared& operator=(const TShared&) = delete;

    // Makes the store silent (once logging why) and cancels the call under way. `lock` held.
    void Silence(const QString& why) {
        if (!silent)
            WriteLog(QStringLiteral("The Secret Service does not answer (") + why +
                         QStringLiteral("): the video site's passwords are not kept"),
                     llWarning);
        silent = true;
        if (cancellable) keyring->Cancel(cancellable);
    }

    // Takes the library's calls and makes the store's cancel token at the first call; false when
    // the call is not to run: the library could not be loaded (`failure` says so) or the store
    // fell silent meanwhile. `lock` held.
    bool Ready(const TKeyringFunctions* functions, QString& failure) {
        if (!functions) {
            failure = QStringLiteral("libKeyring.so cannot be loaded");
            return false;
        }
        keyring = functions;
        if (!cancellable) {
            cancellable = keyring->NewCancel();
            if (silent) keyring->Cancel(cancellable);
        }
        return !silent;
    }

    // The thread's loop: the queued calls in order until the store stops and the queue is empty.
    void Run() {
        std::unique_lock guard(lock);
        for (;;) {
            changed.wait(guard, [this] { return stopping || !calls.empty(); });
            if (calls.empty()) break;
            TSecretCall call = std::move(calls.front());
            calls.pop_front();
            const bool skip = silent;
            guard.unlock();
            // Loaded outside the lock, so that a caller's wait keeps its time limit meanwhile.
            const TKeyringFunctions* functions = skip ? nullptr : Keyring();
            guard.lock();
            QString failure;
            const bool run = !skip && Ready(functions, failure);
            const KeyringCancel cancel = cancellable;
            guard.unlock();
            if (run) failure = call(*functions, cancel);
            guard.lock();
            if (!failure.isEmpty()) Silence(failure);
            ++done;
            changed.notify_all();
        }
        finished = true;
        changed.notify_all();
    }

    std::uint64_t Post(TSecretCall call) {
        std::lock_guard guard(lock);
        if (silent || stopping) return 0;
        calls.push_back(std::move(call));
        changed.notify_all();
        return ++posted;
    }

    bool Await(std::uint64_t ticket) {
        if (ticket == 0) return false;
        std::unique_lock guard(lock);
        if (changed.wait_for(guard, kSecretAnswerWait, [&] { return done >= ticket; })) return true;
        Silence(QStringLiteral("no answer within %1 ms").arg(kSecretAnswerWait.count()));
        return false;
    }

    std::mutex lock;
    std::condition_variable changed;
    std::deque<TSecretCall> calls;
    std::uint64_t posted = 0;
    std::uint64_t done = 0;
    bool silent = false;
    bool stopping = false;
    bool finished = false;
    const TKeyringFunctions* keyring = nullptr;
    KeyringCancel cancellable = nullptr;
};

TSecretServiceStore::TSecretServiceStore()
    : m_shared(std::make_shared<TShared>()), m_thread([shared = m_shared] { shared->Run(); }) {}

TSecretServiceStore::~TSecretServiceStore() {
    std::unique_lock guard(m_shared->lock);
    m_shared->stopping = true;
    m_shared->changed.notify_all();
    const auto finished = [this] { return m_shared->finished; };
    if (!m_shared->changed.wait_for(guard, kSecretAnswerWait, finished)) {
        m_shared->Silence(QStringLiteral("the last passwords were not kept within %1 ms")
                              .arg(kSecretAnswerWait.count()));
        m_shared->changed.wait_for(guard, kSecretAnswerWait, finished);
    }
    const bool ended = m_shared->finished;
    guard.unlock();
    // A call that ignores its cancellation is left to end with the program; the thread holds its
    // own share of the state.
    if (ended)
        m_thread.join();
    else
        m_thread.detach();
}

bool TSecretServiceStore::Answers() {
    if (!m_probed) {
        m_probed = true;
        // Opening a session asks the service itself (starting it when the bus can), not only the
        // bus.
        m_shared->Await(m_shared->Post([](const TKeyringFunctions& keyring, KeyringCancel cancel) {
            char* message = nullptr;
            return keyring.OpenSession(cancel, &message) ? QString()
                                                         : TakeMessage(keyring, message);
        }));
    }
    std::lock_guard guard(m_shared->lock);
    return !m_shared->silent;
}

QString TSecretServiceStore::Lookup(const QString& account) {
    if (!Answers()) return QString();
    auto found = std::make_shared<QString>();
    const bool answered = m_shared->Await(m_shared->Post(
        [found, name = account.toUtf8()](const TKeyringFunctions& keyring, KeyringCancel cancel) {
            char* message = nullptr;
            char* password = nullptr;
            const bool answered = keyring.Lookup(cancel, name.constData(), &password, &message);
            if (password) *found = QString::fromUtf8(password);
            keyring.FreeText(password);
            return answered ? QString() : TakeMessage(keyring, message);
        }));
    return answered ? *found : QString();
}

void TSecretServiceStore::Store(const QString& account, const QString& password) {
    if (!Answers()) return;
    const QByteArray label = QStringLiteral("Quellary video site: %1").arg(account).toUtf8();
    m_shared->Post([label, name = account.toUtf8(), secret = password.toUtf8()](
                       const TKeyringFunctions& keyring, KeyringCancel cancel) {
        char* message = nullptr;
        return keyring.Store(cancel, name.constData(), label.constData(), secret.constData(),
                             &message)
                   ? QString()
                   : TakeMessage(keyring, message);
    });
}

void TSecretServiceStore::Remove(const QString& account) {
    if (!Answers()) return;
    m_shared->Post([name = account.toUtf8()](const TKeyringFunctions& keyring,
                                             KeyringCancel cancel) {
        char* message = nullptr;
        return keyring.Clear(cancel, name.constData(), &message) ? QString()
                                                                 : TakeMessage(keyring, message);
    });
}
