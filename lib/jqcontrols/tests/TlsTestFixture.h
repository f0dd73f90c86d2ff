// The base of the TLS test fixtures: a test authority made for each test and trusted through
// OpenSSL's default store, the build's TLS library, and, after the test, no proxy and the library
// unloaded.
#pragma once

#include <gtest/gtest.h>

#include "jqcontrols/KQTCPProxy.h"
#include "jqcontrols/SSLInterface.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/TestCertificates.h"

class TlsTestFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_certificates.TrustTestAuthority();
        SetSSLLibraryPath(SEALINK_LIBRARY);
    }
    void TearDown() override {
        ProxySettings = TKQProxyInfo{};
        UnloadSSLFunctions();
    }

    testsupport::ScratchFolder m_scratch;
    testsupport::TestCertificates m_certificates{m_scratch.Path()};
};
