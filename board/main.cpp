#include "BoardOptions.h"
#include "frmPageUp.h"

#include <QApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onEndSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT end the event loop, so the window goes and closes the socket.
bool catchEndSignals()
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction sa{};
    sa.sa_handler = onEndSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGINT, &sa, nullptr) == 0;
}

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char *argv[])
{
    // The command line first: help, version and option errors need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const BoardCommandLine command = parseBoardOptions(arguments);
    if (!command.options) {
        std::fputs(qPrintable(command.text + (command.text.endsWith('\n') ? "" : "\n")), command.exitCode == 0 ? stdout : stderr);
        return command.exitCode;
    }
    if (!QFileInfo(command.options->dir).isDir()) {
        std::fprintf(stderr, "kesmar: the folder %s does not exist\n", qPrintable(command.options->dir));
        return 2;
    }
    if (!hasDisplay()) {
        std::fputs("kesmar: no display (DISPLAY is not set); to run without one, start it as "
                   "QT_QPA_PLATFORM=offscreen kesmar ...\n", stderr);
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName("kesmar");
    if (!catchEndSignals()) {
        std::perror("kesmar: signal handlers");
        return 1;
    }
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::exit(0); });

    frmPageUp board(BoardSetup{*command.options, nullptr, nullptr});
    QObject::connect(&board, &frmPageUp::endRequested, &app, [] { QCoreApplication::exit(0); });
    board.showCentred();
    return app.exec();
}
