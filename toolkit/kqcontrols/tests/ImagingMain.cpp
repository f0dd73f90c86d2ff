// The imaging units run for the whole test program, as the program's main runs them.
#include "kqcontrols/ImagingUnits.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class ImagingEnvironment : public ::testing::Environment {
public:
    void SetUp() override { m_units = std::make_unique<TImagingUnits>(); }
    void TearDown() override { m_units.reset(); }

private:
    std::unique_ptr<TImagingUnits> m_units;
};

[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ImagingEnvironment);

}  // namespace
