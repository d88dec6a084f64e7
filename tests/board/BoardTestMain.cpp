#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

// The board's tests need a widget application and its event loop.
int main(int argc, char **argv)
{
    // Listing the tests runs without the test environment: stay headless then too.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName("kesmar");
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // A media pipeline of a player deleted in the last test ends its streaming threads
    // through the event loop: let it, so no half-ended thread is left at exit, where
    // the leak checker of the sanitizer build trips over it.
    QElapsedTimer drained;
    drained.start();
    while (drained.elapsed() < 500) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    return result;
}
