#include "common/Headless.h"

#include <gtest/gtest.h>

namespace {

// No test of this program may wait for a person: every warning box answers by itself.
class Headless : public testing::Environment {
public:
    void SetUp() override { orvex::setHeadless(true); }
};

[[maybe_unused]] testing::Environment* const headless =
    testing::AddGlobalTestEnvironment(new Headless);

}  // namespace
