// The kit is initialised once for the whole test program, as the worker does.
#include <gtest/gtest.h>

#include "convkit.h"

namespace {

class KitEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(DAInit(), DA_OK); }
    void TearDown() override { EXPECT_EQ(DADeInit(), DA_OK); }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new KitEnvironment);

}  // namespace
