#include <QApplication>
#include <gtest/gtest.h>

// The title dialog's tests need a widget application.
int main(int argc, char** argv)
{
    // Listing the tests runs without the test environment: stay headless then too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
