// The network benchmarks' test authority: made once per run in a scratch folder, trusted through
// OpenSSL's default store, with the build's TLS library loaded from the build tree (benchmarks
// run outside the program folder). Needs QuellaryNetTestSupport, ToolSupport, JQNet and the
// SEALINK_LIBRARY definition.
#pragma once

#include "ToolSupport.h"
#include "jqcontrols/SSLInterface.h"
#include "testsupport/TestCertificates.h"

namespace bench {

inline const testsupport::TestCertificates& BenchCertificates() {
    struct Authority {
        toolsupport::ScratchFolder scratch{"benchauthority"};
        testsupport::TestCertificates certificates{scratch.Path()};
        Authority() {
            certificates.TrustTestAuthority();
            SetSSLLibraryPath(SEALINK_LIBRARY);
        }
    };
    static const Authority authority;
    return authority.certificates;
}

}  // namespace bench
