// main() of the window-system tests: the offscreen desktop, and a failure for every modal
// loop that finds no scripted answer.

#include "pm/testing.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Answers a test queued but never used would answer the next test's boxes.
class ForgetAnswers : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& info) override {
        if (pmtest::PendingAnswers() > 0) {
            std::fprintf(stderr, "%s.%s left %zu scripted answers unused\n", info.test_suite_name(),
                         info.name(), pmtest::PendingAnswers());
            pmtest::ClearAnswers();
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ForgetAnswers);
    pmtest::EnableScriptedUser([](const std::string& what) { ADD_FAILURE() << what; });
    return pmtest::RunWithDesktop(argc, argv, [] { return RUN_ALL_TESTS(); });
}
