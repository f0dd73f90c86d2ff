#include <gtest/gtest.h>
TEST(SkinGenTest, Builds) {}
