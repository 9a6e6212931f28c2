#pragma once

// The fixture of every GoogleTest test that uses the window system (link corvane_pm_testmain):
// an anchor block and a queue for each test, and WinTerminate after it, which destroys what
// the test left and lets go of what the scripted user held.

#include "pm/pm.h"
#include "pm/testing.h"

#include <gtest/gtest.h>
#include <optional>

namespace pmtest {

class WindowSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        system_.emplace();
        hab = system_->hab;
        hmq = system_->hmq;
        ASSERT_NE(hab, NULLHANDLE);
        ASSERT_NE(hmq, NULLHANDLE);
    }
    void TearDown() override {
        system_.reset();
        hab = NULLHANDLE;
        hmq = NULLHANDLE;
    }

    HAB hab = NULLHANDLE;
    HMQ hmq = NULLHANDLE;

private:
    std::optional<WindowSystem> system_;
};

} // namespace pmtest
