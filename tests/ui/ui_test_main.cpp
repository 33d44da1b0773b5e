// Window tests need one QApplication for the whole program; gtest_main's main is replaced by this one.
#include <QApplication>
#include <gtest/gtest.h>

#include "ui/application_look.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ApplyApplicationLook();  // the windows under test look as the operator sees them
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
