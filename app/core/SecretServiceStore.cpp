// libsecret's headers come first: GLib's structures have members named like Qt's keywords.
#include <libsecret/secret.h>

#include "core/SecretServiceStore.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "core/AppLog.h"

namespace {

constexpr char kAccountAttribute[] = "account";

const SecretSchema& VideoSiteSchema() {
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "org.quellary.VideoSite";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {kAccountAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return schema;
}

// A call of the store's thread: answers the failure's message, empty when the service answered.
using TSecretCall = std::function<QString(GCancellable*)>;

// The message of a failure (freed), or empty when there was none.
QString TakeMessage(GError* error) {
    if (!error) return QString();
    QString message = QString::fromUtf8(error->message);
    g_error_free(error);
    return message.isEmpty() ? QStringLiteral("no message") : message;
}

}  // namespace

struct TSecretServiceStore::TShared {
    TShared() : cancellable(g_cancellable_new()) {}
    ~TShared() { g_object_unref(cancellable); }
    TShared(const TShared&) = delete;
    TShared& operator=(const TShared&) = delete;

    // Makes the store silent (once logging why) and cancels the call under way. `lock` held.
    void Silence(const QString& why) {
        if (!silent)
            WriteLog(QStringLiteral("The Secret Service does not answer (") + why +
                         QStringLiteral("): the video site's passwords are not kept"),
                     llWarning);
        silent = true;
        g_cancellable_cancel(cancellable);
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
            const QString failure = skip ? QString() : call(cancellable);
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
    GCancellable* cancellable;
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
        m_shared->Await(m_shared->Post([](GCancellable* cancellable) {
            GError* error = nullptr;
            SecretService* service =
                secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &error);
            if (service) g_object_unref(service);
            return TakeMessage(error);
        }));
    }
    std::lock_guard guard(m_shared->lock);
    return !m_shared->silent;
}

QString TSecretServiceStore::Lookup(const QString& account) {
    if (!Answers()) return QString();
    auto found = std::make_shared<QString>();
    const bool answered =
        m_shared->Await(m_shared->Post([found, name = account.toUtf8()](GCancellable* cancellable) {
            GError* error = nullptr;
            gchar* password =
                secret_password_lookup_sync(&VideoSiteSchema(), cancellable, &error,
                                            kAccountAttribute, name.constData(), nullptr);
            if (password) {
                *found = QString::fromUtf8(password);
                secret_password_free(password);
            }
            return TakeMessage(error);
        }));
    return answered ? *found : QString();
}

void TSecretServiceStore::Store(const QString& account, const QString& password) {
    if (!Answers()) return;
    const QByteArray label = QStringLiteral("Quellary video site: %1").arg(account).toUtf8();
    m_shared->Post(
        [label, name = account.toUtf8(), secret = password.toUtf8()](GCancellable* cancellable) {
            GError* error = nullptr;
            secret_password_store_sync(&VideoSiteSchema(), SECRET_COLLECTION_DEFAULT,
                                       label.constData(), secret.constData(), cancellable, &error,
                                       kAccountAttribute, name.constData(), nullptr);
            return TakeMessage(error);
        });
}

void TSecretServiceStore::Remove(const QString& account) {
    if (!Answers()) return;
    m_shared->Post([name = account.toUtf8()](GCancellable* cancellable) {
        GError* error = nullptr;
        secret_password_clear_sync(&VideoSiteSchema(), cancellable, &error, kAccountAttribute,
                                   name.constData(), nullptr);
        return TakeMessage(error);
    });
}
