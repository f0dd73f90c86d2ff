// A test suite whose servers present certificates of a test authority made for the suite and
// trusted through OpenSSL's default store, with the build's TLS library.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "jqcontrols/SSLInterface.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/TestCertificates.h"

namespace updatetest {

class TrustedSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_scratch = std::make_unique<testsupport::ScratchFolder>();
        s_certificates = std::make_unique<testsupport::TestCertificates>(s_scratch->Path());
        s_certificates->TrustTestAuthority();
        SetSSLLibraryPath(SEALINK_LIBRARY);
    }
    static void TearDownTestSuite() {
        s_certificates.reset();
        s_scratch.reset();
    }

    static inline std::unique_ptr<testsupport::ScratchFolder> s_scratch;
    static inline std::unique_ptr<testsupport::TestCertificates> s_certificates;
};

}  // namespace updatetest
