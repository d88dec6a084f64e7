#include "QtPlatform.h"

#include "SoundStream.h"

#include "Files.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QThread>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

void QtEventPump::waitUntil(const std::function<qint64()>& deadline, const std::function<bool()>& done)
{
    for (;;) {
        if (done())
            return;
        const qint64 end = deadline();
        const qint64 now = clock_.monotonicMs();
        if (now >= end)
            return;
        // A wake-up timer bounds the blocking wait; any other event ends it earlier.
        QTimer wake;
        if (end != Forever) {
            wake.setSingleShot(true);
            wake.setTimerType(Qt::PreciseTimer);
            wake.start(int(qMin<qint64>(end - now, INT_MAX)));
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

QtTimer::QtTimer()
{
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (onTimeout)
            onTimeout();
    });
}

void QtTimer::start(int intervalMs)
{
    timer_.start(intervalMs);
}

void QtTimer::stop()
{
    timer_.stop();
}

QString QtSettingsStore::value(const QString& section, const QString& key, const QString& defaultValue) const
{
    return settings_.value(section + QLatin1Char('/') + key, defaultValue).toString();
}

void QtSettingsStore::setValue(const QString& section, const QString& key, const QString& value)
{
    settings_.setValue(section + QLatin1Char('/') + key, value);
}

void QtSettingsStore::sync()
{
    settings_.sync();
    if (settings_.status() == QSettings::NoError)
        Files::reportSaveSuccess(fileName());
    else
        Files::reportSaveFailure(fileName(), settings_.status() == QSettings::AccessError
                                                 ? QStringLiteral("the file cannot be written")
                                                 : QStringLiteral("format error"));
}

namespace {
// One line on stderr under the program's name.
void sayOnStderr(const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(text));
    std::fflush(stderr);
}
} // namespace

void QtMessageBoxes::show(const QString& text, const QString& title, Icon icon, Kind kind)
{
    if (kind != Kind::Notice)
        sayOnStderr(text);
    if (kind == Kind::Fatal) {
        fatalShown_ = true;
        // Without a screen nobody can click OK: the stderr line is the message, and
        // waiting for the click would keep a program that is ending alive for good.
        const QString screen = QGuiApplication::platformName();
        if (screen == QLatin1String("offscreen") || screen == QLatin1String("minimal"))
            return;
    }
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (icon) {
    case Icon::None: break;
    case Icon::Information: qicon = QMessageBox::Information; break;
    case Icon::Warning: qicon = QMessageBox::Warning; break;
    case Icon::Critical: qicon = QMessageBox::Critical; break;
    }
    QMessageBox box(qicon, title, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QtSerialPort::QtSerialPort()
{
    // The slot only schedules the drain and returns: Qt emits readyRead again only
    // after its slot has returned, and the drain may wait nested (a handler's reply,
    // a dialog's own loop) while more answers arrive.
    QObject::connect(&port_, &QSerialPort::readyRead, [this] {
        if (drainScheduled_)
            return;
        drainScheduled_ = true;
        QMetaObject::invokeMethod(
            &port_,
            [this] {
                drainScheduled_ = false;
                if (onReadyRead)
                    onReadyRead();
            },
            Qt::QueuedConnection);
    });
    // A vanished device (unplugged adapter, closed pseudo-terminal) reports its
    // error again and again until the port is closed; closed, sends return at once.
    QObject::connect(&port_, &QSerialPort::errorOccurred, [this](QSerialPort::SerialPortError e) {
        if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError || e == QSerialPort::WriteError) {
            if (port_.isOpen()) {
                // Said once: the port is closed now and reports nothing more.
                sayOnStderr(QStringLiteral("the serial port %1 failed (%2); closed it, Start opens it again")
                                .arg(path_, port_.errorString()));
                port_.close();
                if (onClosedByError)
                    onClosedByError();
            }
        }
    });
}

bool QtSerialPort::open()
{
    if (port_.isOpen())
        return true;
    if (!port_.open(QIODevice::ReadWrite)) {
        // The box that follows names only the COM number; the device and the reason
        // go to stderr, once until the next open succeeds or the reason changes.
        const QString failure = QStringLiteral("cannot open the serial port %1: %2").arg(path_, port_.errorString());
        if (failure != lastOpenFailure_)
            sayOnStderr(failure);
        lastOpenFailure_ = failure;
        return false;
    }
    lastOpenFailure_.clear();
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    return true;
}

void QtSerialPort::close()
{
    if (!port_.isOpen())
        return;
    drain();
    // The drain may have met a vanished device, which closes the port itself.
    if (port_.isOpen())
        port_.close();
}

qint64 QtSerialPort::driverPending() const
{
    int n = 0;
    return port_.isOpen() && ::ioctl(int(port_.handle()), TIOCOUTQ, &n) == 0 ? n : 0;
}

void QtSerialPort::drain()
{
    QElapsedTimer since;
    since.start();
    const qint64 bound = drainBoundMs(port_.bytesToWrite() + driverPending(), int(port_.baudRate()));
    const auto elapsed = [&] { return since.elapsed(); };
    // Qt's own buffer: written out as the line takes it. Received bytes meanwhile
    // only schedule a drain of their own (readyRead), nothing runs nested here.
    drainWithin(
        bound, elapsed, [this] { return port_.isOpen() && port_.bytesToWrite() > 0; }, bound,
        [this](int ms) { return port_.waitForBytesWritten(ms); }); // false: time up, or the device gone
    // Then the driver's queue, looked at every few milliseconds, never spinning.
    drainWithin(
        bound, elapsed, [this] { return driverPending() > 0; }, 10,
        [](int ms) {
            QThread::msleep(ulong(ms));
            return true;
        });
}

void QtSerialPort::clearInput()
{
    if (port_.isOpen())
        port_.clear(QSerialPort::Input);
}

void QtSerialPort::clearOutput()
{
    if (port_.isOpen())
        port_.clear(QSerialPort::Output);
}

bool QtSerialPort::write(const QByteArray& bytes)
{
    return port_.isOpen() && port_.write(bytes) == bytes.size();
}

int QtSerialPort::readChar()
{
    char c;
    if (!port_.isOpen() || !port_.getChar(&c))
        return -1;
    return static_cast<unsigned char>(c);
}

void QtPlatform::endProgram(int status)
{
    settings_.sync();
    // A fatal box ends the program with 1 whatever the closing steps managed.
    const int code = boxes_.fatalShown() ? 1 : status;
    const bool audioEnded = SoundStream::endAudioBeforeExit();
    // A writer still held by a hung disk, or an audio thread that did not end in
    // time, must not meet the statics that exit destroys: the process ends without
    // them (everything is saved by now; the old day file is whole either way).
    if (writer_.gaveUp() || !audioEnded) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    std::exit(code);
}

namespace {
int g_signalFds[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalFds[0], &c, 1);
}
} // namespace

void installTerminationHandler(std::function<void()> handler)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [notifier, handler] {
        char c;
        [[maybe_unused]] const auto n = ::read(g_signalFds[1], &c, 1);
        notifier->setEnabled(false);
        handler();
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}
