// The imaging and skin units run for the whole test program, as the program's main runs them.
#include "kqcontrols/ImagingUnits.h"
#include "kqcontrols/KQSkinUnits.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class SkinEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_imaging = std::make_unique<TImagingUnits>();
        m_skin = std::make_unique<TSkinUnits>();
    }
    void TearDown() override {
        m_skin.reset();
        m_imaging.reset();
    }

private:
    std::unique_ptr<TImagingUnits> m_imaging;
    std::unique_ptr<TSkinUnits> m_skin;
};

[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new SkinEnvironment);

}  // namespace
