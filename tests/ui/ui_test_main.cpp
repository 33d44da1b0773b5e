// Window tests need one QApplication for the whole program; gtest_main's main is replaced by this one.
#include <QApplication>
#include <gtest/gtest.h>

#include "ui/application_look.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (their discovery, at build time) needs no window system: Qt would make its runtime
    // folder in the system's temp folder, with no test run to give it one.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ApplyApplicationLook();  // the windows under test look as the operator sees them
    return RUN_ALL_TESTS();
}
