// main() of the window-system tests: the offscreen desktop, and a failure for every modal
// loop that finds no scripted answer and for every answer a test leaves unused.

#include "pm/testing.h"

#include <gtest/gtest.h>

namespace {

// Answers a test queued but never used fail it; they would answer the next test's boxes, so
// they go once reported. This runs after the fixture's TearDown.
class UnusedAnswers : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override {
        if (pmtest::PendingAnswers() > 0) {
            ADD_FAILURE() << "the test left " << pmtest::PendingAnswers()
                          << " scripted answers unused: " << pmtest::DescribePendingAnswers();
            pmtest::ClearAnswers();
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Ends of tests reach the listeners last appended first: this one sees the end before the
    // printer reports the result.
    testing::UnitTest::GetInstance()->listeners().Append(new UnusedAnswers);
    pmtest::EnableScriptedUser([](const std::string& what) { ADD_FAILURE() << what; });
    return pmtest::RunWithDesktop(argc, argv, [] { return RUN_ALL_TESTS(); });
}
