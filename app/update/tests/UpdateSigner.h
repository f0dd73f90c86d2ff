// A maker's key for the live-update tests: an Ed25519 key pair made for the test, the setup
// files it signs and the reply fields (digest, signature) that go with them.
#pragma once

#include <openssl/evp.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "update/UpdateResponse.h"
#include "update/UpdateSetup.h"

namespace updatetest {

class UpdateSigner {
public:
    UpdateSigner() {
        EVP_PKEY* key = nullptr;
        const std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
            EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
        if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
            EVP_PKEY_keygen(context.get(), &key) != 1)
            throw std::runtime_error("no Ed25519 key");
        m_key.reset(key);
        std::size_t length = m_public.size();
        if (EVP_PKEY_get_raw_public_key(key, m_public.data(), &length) != 1 || length != 32)
            throw std::runtime_error("no public key");
    }

    const TUpdateKey& PublicKey() const { return m_public; }

    // The base64 Ed25519 signature of `message`.
    QString Sign(const QByteArray& message) const {
        const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                              &EVP_MD_CTX_free);
        unsigned char signature[64];
        std::size_t length = sizeof signature;
        if (!context ||
            EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get()) != 1 ||
            EVP_DigestSign(context.get(), signature, &length,
                           reinterpret_cast<const unsigned char*>(message.constData()),
                           std::size_t(message.size())) != 1)
            throw std::runtime_error("cannot sign");
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(signature), int(length)).toBase64());
    }

    // Fills the reply's digest and signature for a setup of `bytes` offered as `version`.
    void SignSetup(const QByteArray& bytes, const QString& version, TUpdateResponse& reply) const {
        reply.ExeSha256 = QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        reply.ExeSignature = Sign(UpdateSignedText(version, reply.ExeSha256));
    }

private:
    struct KeyFree {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    std::unique_ptr<EVP_PKEY, KeyFree> m_key;
    TUpdateKey m_public{};
};

}  // namespace updatetest
