/*
 * Creates a test certificate authority and a set of server certificates signed below it or
 * deliberately not, each meant to pass or fail verification in one way. The constructor makes two
 * authorities in memory, then WriteLeaf creates a key and a certificate per case through
 * MakeCertificate and stores both as PEM files. Of the authorities, only the trusted one's
 * certificate is written. TrustTestAuthority then points OpenSSL's default lookup at that file.
 */
#include "testsupport/TestCertificates.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace testsupport {
namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

constexpr long kDay = 24 * 60 * 60;
// Covers the host by name and by both loopback addresses, so a client may connect by any of the
// three.
constexpr const char* kLocalNames = "DNS:localhost,IP:127.0.0.1,IP:::1";

void Require(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

KeyPtr NewKey() {
    KeyPtr key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Require(key != nullptr, "key generation failed");
    return key;
}

// Builds the extension from OpenSSL's text form, such as "critical,CA:TRUE". The context has no
// configuration database, so a value cannot refer to a section of one.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Require(extension != nullptr, "bad extension");
    // X509_add_ext stores a copy, so the extension is still ours to free; -1 appends it at the
    // end.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

struct Validity {
    long fromSeconds;  // relative to now
    long toSeconds;
};

// A certificate for `key` named `commonName`, signed by `issuerKey` as `issuer` (itself when
// null).
CertPtr MakeCertificate(EVP_PKEY* key, const char* commonName, const char* altNames, bool isCa,
                        Validity validity, X509* issuer, EVP_PKEY* issuerKey) {
    // Counts up across the process, so two certificates of one issuer do not share a serial
    // number.
    static long serial = 1;
    CertPtr cert(X509_new(), X509_free);
    Require(cert != nullptr, "X509_new failed");
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), validity.fromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), validity.toSeconds);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // A self-signed certificate takes its own subject as issuer, so the subject name has to be set
    // before this.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (isCa) {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        // altNames must not be null for a server certificate; for an authority it is not used.
        AddExtension(cert.get(), signer, NID_subject_alt_name, altNames);
    }
    // Signing comes last because the signature covers all the fields set above.
    Require(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing failed");
    return cert;
}

// Writes the certificate if there is one, else the key, unencrypted. The file is closed before the
// result is checked, so a failed write does not leak it when Require throws.
void WritePem(const std::filesystem::path& path, X509* cert, EVP_PKEY* key) {
    FILE* file = std::fopen(path.c_str(), "w");
    Require(file != nullptr, "cannot write a PEM file");
    const bool ok =
        cert ? PEM_write_X509(file, cert) == 1
             : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(file);
    Require(ok, "PEM write failed");
}

struct Authority {
    KeyPtr key;
    CertPtr cert;
};

Authority MakeAuthority(const char* name) {
    KeyPtr key = NewKey();
    CertPtr cert =
        MakeCertificate(key.get(), name, nullptr, true, {-kDay, 30 * kDay}, nullptr, nullptr);
    return {std::move(key), std::move(cert)};
}

// The stem serves as common name and file name: "other" gives other.pem and other-key.pem. A null
// issuer makes the certificate self-signed. Key and certificate are freed on return, leaving just
// the files.
ServerIdentity WriteLeaf(const std::filesystem::path& folder, const std::string& stem,
                         const char* altNames, Validity validity, const Authority* issuer) {
    KeyPtr key = NewKey();
    CertPtr cert = MakeCertificate(key.get(), stem.c_str(), altNames, false, validity,
                                   issuer ? issuer->cert.get() : nullptr,
                                   issuer ? issuer->key.get() : nullptr);
    ServerIdentity identity{folder / (stem + ".pem"), folder / (stem + "-key.pem")};
    WritePem(identity.certificate, cert.get(), nullptr);
    WritePem(identity.key, nullptr, key.get());
    return identity;
}

}  // namespace

TestCertificates::TestCertificates(const std::filesystem::path& folder)
    : m_authority(folder / "test-authority.pem") {
    // The first start of OpenSSL in the process decides whether it cleans up at exit. Like the
    // program's TLS layer, tests leave that out: it would run before the download pool's workers
    // end, whose per-thread states would then never be freed.
    Require(OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1, "OPENSSL_init_crypto");
    const Authority authority = MakeAuthority("Quellary Test Authority");
    // Its certificate is never written to the folder, so a client cannot find the issuer of the
    // certificate it signs.
    const Authority stranger = MakeAuthority("Untrusted Authority");
    WritePem(m_authority, authority.cert.get(), nullptr);
    const Validity current{-kDay, 30 * kDay};
    localhost = WriteLeaf(folder, "localhost", kLocalNames, current, &authority);
    otherName = WriteLeaf(folder, "other", "DNS:other.example", current, &authority);
    // Valid from three days ago until yesterday, with names and issuer in order, so the date is
    // the one thing wrong.
    expired = WriteLeaf(folder, "expired", kLocalNames, {-3 * kDay, -kDay}, &authority);
    selfSigned = WriteLeaf(folder, "self-signed", kLocalNames, current, nullptr);
    unknownIssuer = WriteLeaf(folder, "unknown-issuer", kLocalNames, current, &stranger);
}

// OpenSSL reads these variables when it loads its default trust locations, so call this before a
// client does that. The folder named is one this class does not create, which keeps the system's
// certificates out.
void TestCertificates::TrustTestAuthority() const {
    setenv("SSL_CERT_FILE", m_authority.c_str(), 1);
    setenv("SSL_CERT_DIR", (m_authority.parent_path() / "no-such-folder").c_str(), 1);
}

}  // namespace testsupport
