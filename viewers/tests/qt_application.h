// Widget tests need one QApplication for the whole test program, made
// before the first test and destroyed after the last, while Qt's own
// globals still exist.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace testsupport {

class QtApplication : public ::testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { application_.reset(); }

private:
    int argc_ = 1;
    char name_[8] = "qt_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

// Registers the environment once per test program.
inline ::testing::Environment* const kQtApplication = ::testing::AddGlobalTestEnvironment(new QtApplication);

}  // namespace testsupport
