// A password store of the tests: passwords in a map, counted writes, and a switch for a desktop
// where no store answers.
#pragma once

#include <QString>

#include <map>

#include "core/SecretStore.h"

namespace configtest {

class TFakeSecretStore final : public TSecretStore {
public:
    bool Answers() override { return answers; }
    QString Lookup(const QString& account) override {
        auto found = passwords.find(account);
        return answers && found != passwords.end() ? found->second : QString();
    }
    void Store(const QString& account, const QString& password) override {
        if (!answers) return;
        passwords[account] = password;
        ++writes;
    }
    void Remove(const QString& account) override {
        if (!answers) return;
        passwords.erase(account);
        ++writes;
    }

    bool answers = true;
    std::map<QString, QString> passwords;
    int writes = 0;
};

}  // namespace configtest
