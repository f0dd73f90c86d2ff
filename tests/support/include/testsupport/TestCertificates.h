// A certificate authority made with OpenSSL when a test starts, and the server identities network
// tests present: a leaf it signed for localhost, 127.0.0.1 and ::1, one for another name, an
// expired one, a self-signed one and one signed by a second authority nobody trusts. Everything
// is written as PEM files into a scratch folder; nothing is committed.
//
// TrustTestAuthority points OpenSSL's default store at the authority (SSL_CERT_FILE, with
// SSL_CERT_DIR cleared), which is how TLS clients that use the default verify paths come to
// trust it.
#pragma once

#include <filesystem>

namespace testsupport {

struct ServerIdentity {
    std::filesystem::path certificate;  // the leaf's PEM certificate
    std::filesystem::path key;          // its PEM private key
};

class TestCertificates {
public:
    // Makes the authority and every identity in `folder`; throws std::runtime_error on failure.
    explicit TestCertificates(const std::filesystem::path& folder);

    const std::filesystem::path& AuthorityFile() const { return m_authority; }
    void TrustTestAuthority() const;

    ServerIdentity localhost;      // DNS:localhost, IP:127.0.0.1, IP:::1
    ServerIdentity otherName;      // DNS:other.example only
    ServerIdentity expired;        // localhost names, validity ended yesterday
    ServerIdentity selfSigned;     // localhost names, its own issuer
    ServerIdentity unknownIssuer;  // localhost names, signed by an authority nobody trusts

private:
    std::filesystem::path m_authority;
};

}  // namespace testsupport
