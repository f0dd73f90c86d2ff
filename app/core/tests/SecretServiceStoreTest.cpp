// The desktop's Secret Service as the password store, over libsecret. With no message bus, or a
// bus that offers no Secret Service, the store is silent: it keeps and finds nothing. Against
// gnome-keyring on the test's own bus (skipped where dbus-daemon or gnome-keyring is not
// installed) it keeps, finds, replaces and forgets an account's password, the next run's store
// finds what the last one kept, and the program's start-up (quellary-core's) moves an older
// settings file's passwords into it. Each case runs in a process of its own (a process makes its
// session bus connection once).
#include <gio/gio.h>

#include "core/SecretServiceStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "CoreToolRun.h"
#include "core/SettingsCipher.h"
#include "testsupport/PrivateMessageBus.h"

namespace {

// Whether the name gets an owner on the bus (polled for at most ten seconds).
bool NameOwned(const QString& address, const char* name) {
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.toUtf8().constData(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!connection) return false;
    bool owned = false;
    for (int i = 0; i < 1000 && !owned; ++i) {
        GVariant* reply = g_dbus_connection_call_sync(
            connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (reply) {
            gboolean has = FALSE;
            g_variant_get(reply, "(b)", &has);
            g_variant_unref(reply);
            owned = has;
        }
        if (!owned) QThread::msleep(10);
    }
    g_object_unref(connection);
    return owned;
}

TEST(SecretServiceStoreTest, NoMessageBusLeavesTheStoreSilent) {
    QTemporaryDir scratch;
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            ("unix:path=" + scratch.filePath(QStringLiteral("no-bus"))).toUtf8());
    TSecretServiceStore store;
    EXPECT_FALSE(store.Answers());
    store.Store(QStringLiteral("alice"), QStringLiteral("pw"));
    EXPECT_EQ(store.Lookup(QStringLiteral("alice")), QString());
}

TEST(SecretServiceStoreTest, BusWithoutSecretServiceLeavesTheStoreSilent) {
    testsupport::PrivateMessageBus bus;
    if (!bus.Running()) GTEST_SKIP() << "no dbus-daemon";
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8());
    TSecretServiceStore store;
    EXPECT_FALSE(store.Answers());
    EXPECT_EQ(store.Lookup(QStringLiteral("alice")), QString());
}

// gnome-keyring on the test's own bus, its login keyring made and unlocked in a scratch home;
// quellary-core runs in a home of its own.
class KeyringTest : public CoreToolRun {
protected:
    void SetUp() override {
        if (!bus.Running()) GTEST_SKIP() << "no dbus-daemon";
        if (QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
            GTEST_SKIP() << "no gnome-keyring";
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8());
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
        for (const auto& [name, folder] : {std::pair{"HOME", "/home"},
                                           {"XDG_DATA_HOME", "/home/data"},
                                           {"XDG_RUNTIME_DIR", "/run"}}) {
            ASSERT_TRUE(QDir().mkpath(scratch.path() + QLatin1String(folder)));
            environment.insert(QLatin1String(name), scratch.path() + QLatin1String(folder));
        }
        QFile::setPermissions(scratch.path() + QStringLiteral("/run"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        keyring.setProcessEnvironment(environment);
        keyring.start(QStringLiteral("gnome-keyring-daemon"),
                      {"--foreground", "--unlock", "--components=secrets"});
        ASSERT_TRUE(keyring.waitForStarted());
        keyring.write("login password");
        ASSERT_TRUE(keyring.waitForBytesWritten());
        keyring.closeWriteChannel();
        ASSERT_TRUE(NameOwned(bus.Address(), "org.freedesktop.secrets"))
            << keyring.readAllStandardError().toStdString();
    }
    void TearDown() override {
        keyring.kill();
        keyring.waitForFinished();
    }

    testsupport::PrivateMessageBus bus;
    QTemporaryDir scratch;
    QProcess keyring;
};

TEST_F(KeyringTest, KeepsFindsReplacesAndForgetsPasswordsAcrossRuns) {
    const QString alice = QStringLiteral("alice@example.com");
    const QString bob = QStringLiteral("bob");
    {
        TSecretServiceStore store;
        ASSERT_TRUE(store.Answers());
        EXPECT_EQ(store.Lookup(alice), QString());
        store.Store(alice, QStringLiteral("first wörd"));
        store.Store(bob, QStringLiteral("bob's"));
        store.Store(alice, QStringLiteral("second=wörd"));
        EXPECT_EQ(store.Lookup(alice), QStringLiteral("second=wörd"));
        store.Remove(bob);
    }
    TSecretServiceStore next;
    EXPECT_EQ(next.Lookup(alice), QStringLiteral("second=wörd"));
    EXPECT_EQ(next.Lookup(bob), QString());
    EXPECT_TRUE(next.Answers());
}

// The start-up reads the enciphered passwords of an older settings file, puts them into the
// keyring and removes them from the file; the exit waits for the keyring's writes.
TEST_F(KeyringTest, StartUpMovesAnOlderFilesPasswordsIntoTheKeyring) {
    const std::string cipher =
        EncryptText(QStringLiteral("alice's pw"), DefaultSettingsCipherKey).toStdString();
    const std::string bobs =
        EncryptText(QStringLiteral("bob's pw"), DefaultSettingsCipherKey).toStdString();
    testsupport::WriteFileBytes(folder / "Quellary.ini",
                                "[YouTobe]\nAccount=alice\nPassword=" + cipher +
                                    "\n[Accounts]\nAccount0=alice=" + cipher +
                                    "\nAccount1=bob=" + bobs + "\n");
    ASSERT_EQ(Run({"ini", "get", "YouTobe", "Account", ""}), 0) << errors;
    EXPECT_EQ(printed, "alice\n");
    const std::string ini = testsupport::ReadFileBytes(folder / "Quellary.ini");
    EXPECT_EQ(ini.find(cipher), std::string::npos) << ini;
    EXPECT_EQ(ini.find(bobs), std::string::npos) << ini;
    EXPECT_EQ(ini.find("Password"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[Accounts]\nAccount0=alice\nAccount1=bob\n"), std::string::npos) << ini;
    TSecretServiceStore store;
    EXPECT_EQ(store.Lookup(QStringLiteral("alice")), QStringLiteral("alice's pw"));
    EXPECT_EQ(store.Lookup(QStringLiteral("bob")), QStringLiteral("bob's pw"));
}

}  // namespace
