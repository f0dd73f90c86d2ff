// The resource library over a copy of the program folder's Resource/, as the program runs it,
// with its trace in a scratch folder the test also keeps its own files in. A fixture opens it in
// SetUp and closes it in TearDown, after releasing what it made through the library.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "asseta/Asseta.h"
#include "base/com/ComPtr.h"
#include "testsupport/ScratchFolder.h"

namespace themetest {

class ScratchResources {
protected:
    void OpenResources() {
        namespace fs = std::filesystem;
        fs::copy(fs::path(QUELLARY_PROGRAM_FOLDER) / "Resource", m_scratch / "Resource",
                 fs::copy_options::recursive);
        setenv("QUELLARY_RESOURCE_DIR", (m_scratch / "Resource").c_str(), 1);
        setenv("QUELLARY_TRACE", (m_scratch / "trace.txt").c_str(), 1);
        CreateMoxResourceLibInstance(m_root.PutVoid());
        ASSERT_TRUE(m_root);
        ASSERT_GE(m_root->Initialize(), 0);
    }
    void CloseResources() {
        if (m_root) m_root->Finalize();
    }

    testsupport::ScratchFolder m_scratch;
    ComPtr<IMoxResourceLib> m_root;
};

}  // namespace themetest
