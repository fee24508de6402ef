// GoogleTest's main for the framework double's tests, with the ledger checked around every
// test: the helper keeps nothing between requests and a test's desktops are gone by its end,
// so a test ends with as many live CoreFoundation objects as it began with, or it fails here.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/macos/sdk-double/framework_double.h"

namespace {

class LedgerCheck : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo& test) override {
    quelt::framework_double::setObjectLabel(std::string(test.test_suite_name()) + "." +
                                            test.name());
    before_ = quelt::framework_double::liveObjectCount();
  }
  void OnTestEnd(const ::testing::TestInfo& test) override {
    const size_t after = quelt::framework_double::liveObjectCount();
    if (after == before_) return;
    std::fprintf(stderr,
                 "framework double: %s.%s left %zu live CoreFoundation objects where it found "
                 "%zu:\n%s",
                 test.test_suite_name(), test.name(), after, before_,
                 quelt::framework_double::describeLiveObjects().c_str());
    failed = true;
  }

  bool failed = false;

 private:
  size_t before_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  auto* ledger = new LedgerCheck;  // owned by the listener list
  ::testing::UnitTest::GetInstance()->listeners().Append(ledger);
  const int result = RUN_ALL_TESTS();
  return result != 0 || ledger->failed ? 1 : 0;
}
