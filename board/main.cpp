#include "BoardOptions.h"
#include "frmPageUp.h"

#include <QApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

// Qt's own messages pass through here: the few that every start prints and that
// tell the operator nothing are dropped, and a display that cannot be opened ends
// the board with one line instead of an abort.
QtMessageHandler qtDefaultHandler = nullptr;
bool openingDisplay = false;
QList<std::pair<QtMsgType, QString>> heldWhileOpening;

bool isStartNoise(const QMessageLogContext &context, const QString &text)
{
    // The offscreen platform cannot pass size hints on or raise a window; without a
    // sound server the clips go on silently.
    const QLatin1String category(context.category ? context.category : "");
    return text == QLatin1String("This plugin does not support propagateSizeHints()")
        || text == QLatin1String("This plugin does not support raise()")
        || text == QLatin1String("PulseAudioService: pa_context_connect() failed")
        // Run as root, as the README runs it, there is no XDG_RUNTIME_DIR; Qt makes
        // its own folder and says so.
        || text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to "))
        || (category.startsWith(QLatin1String("qt.multimedia"))
            && text.contains(QLatin1String("Failed to connect: Connection refused")));
}

// What the start tried to open: the settings that chose the platform and display.
QString displayTried()
{
    QStringList tried;
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            tried << QString::fromLatin1(name) + QLatin1Char('=') + qEnvironmentVariable(name);
    }
    return tried.join(QLatin1String(", "));
}

void onQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (isStartNoise(context, text))
        return;
    if (openingDisplay) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "kesmar: cannot open the display (%s); to run without one, start it as "
                                 "QT_QPA_PLATFORM=offscreen kesmar ...\n",
                         qPrintable(displayTried()));
            std::_Exit(2);
        }
        // Said only if the display opens after all: a failed one is said in one line.
        heldWhileOpening.append({type, text});
        return;
    }
    qtDefaultHandler(type, context, text);
}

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
    if (command.options->dir.isEmpty()) {
        std::fputs("kesmar: the folder name is empty (--dir \"\")\n", stderr);
        return 2;
    }
    if (!QFileInfo::exists(command.options->dir)) {
        std::fprintf(stderr, "kesmar: the folder %s does not exist\n", qPrintable(command.options->dir));
        return 2;
    }
    if (!QFileInfo(command.options->dir).isDir()) {
        std::fprintf(stderr, "kesmar: %s is not a folder\n", qPrintable(command.options->dir));
        return 2;
    }
    if (!hasDisplay()) {
        std::fputs("kesmar: no display (DISPLAY is not set); to run without one, start it as "
                   "QT_QPA_PLATFORM=offscreen kesmar ...\n", stderr);
        return 2;
    }

    qtDefaultHandler = qInstallMessageHandler(onQtMessage);
    openingDisplay = true;
    QApplication app(argc, argv);
    openingDisplay = false;
    for (const auto &[type, text] : std::exchange(heldWhileOpening, {}))
        qtDefaultHandler(type, QMessageLogContext(), text);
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
