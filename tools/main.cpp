// busim: simulated counter-bus devices for trying and testing the console without hardware.
#include "BusSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT end the event loop, so the link is removed and the log is complete.
bool catchEndSignals()
{
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGINT, &sa, nullptr) == 0;
}

int fail(const QByteArray& message, int code)
{
    std::fprintf(stderr, "busim: %s\n", message.constData());
    return code;
}

} // namespace

int main(int argc, char* argv[])
{
    // The command line first, the same way as the console and the board read theirs.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Simulated counter-bus devices. Answers valid frames addressed to a scripted device.\n"
        "Commands on stdin, one per line, each acknowledged with 'ok' or 'error: ...':\n"
        "  answer ADDR CODE DATA [DELAYMS]   standing answer of ADDR\n"
        "  once ADDR CODE DATA [DELAYMS]     one-shot answer, used before the standing one\n"
        "  silent ADDR                       ADDR answers nothing\n"
        "  raw HEXBYTES                      write bytes to the line\n"
        "  press [ADDR] KEY[,KEY...]         ticket keypad ADDR (default 255) answers its next\n"
        "                                    status row with these keys pressed (1-10)\n"
        "  quit");
    const QCommandLineOption helpOption({"h", "help"}, "Shows this help.");
    const QCommandLineOption versionOption("version", "Shows the version.");
    parser.addOptions({helpOption, versionOption});
    parser.addOption({"device", "Serve this tty instead of a new pseudo-terminal.", "PATH"});
    parser.addOption({"link", "Make a symlink to the device at PATH (removed on exit).", "PATH"});
    parser.addOption({"answer", "Standing answer: ADDR=CODE:DATA[@DELAYMS], ADDR decimal or 0xHH. Repeatable.",
                      "ANSWER"});
    parser.addOption({"press", "Ticket keypad press for its next status row: [ADDR:]KEY[,KEY...], ADDR default 255. "
                               "Repeatable: one press per status row, in order.",
                      "PRESS"});
    parser.addOption({"log", "Append the RX/TX log to FILE instead of stdout.", "FILE"});
    parser.addOption({"keypad",
                      QString("Counter keypad ADDR (1-15) presses KEYS in turn, one per poll: 00, 02, 03, 03>COUNTER, "
                              "04, CA (default %1). Repeatable.").arg(CounterKeypad::DefaultKeys),
                      "ADDR[:KEYS]"});
    if (!parser.parse(arguments))
        return fail(parser.errorText().toLocal8Bit(), 2);
    if (parser.isSet(helpOption)) {
        // Without an application object Qt cannot name the program itself.
        std::fputs(qPrintable(parser.helpText().replace("<executable_name>", "busim")), stdout);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        std::printf("busim %s\n", OSTREL_VERSION);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail("unexpected argument: " + parser.positionalArguments().front().toLocal8Bit(), 2);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("busim");

    BusScript script;
    for (const QString& option : parser.values("answer")) {
        QByteArray error;
        const auto answer = ParseAnswerOption(option.toLocal8Bit(), &error);
        if (!answer)
            return fail("--answer: " + error, 2);
        script.setStanding(answer->first, answer->second);
    }

    TicketDevices presses;
    for (const QString& option : parser.values("press")) {
        QByteArray error;
        if (!presses.pressOption(option.toLocal8Bit(), &error))
            return fail("--press: " + error, 2);
    }

    FILE* log = stdout;
    if (parser.isSet("log")) {
        const QByteArray path = parser.value("log").toLocal8Bit();
        log = std::fopen(path.constData(), "ae");
        if (!log)
            return fail("cannot open log " + path, 1);
    }

    // A closed reader of stdout must not kill us; a background job reading the
    // terminal gets an error instead of being stopped.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTTIN, SIG_IGN);
    if (!catchEndSignals())
        return fail("cannot install signal handlers", 1);
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    BusSim sim(script, log);
    for (const QString& option : parser.values("keypad")) {
        QByteArray error;
        const auto keypad = CounterKeypad::FromOption(option.toLocal8Bit(), &error);
        if (!keypad)
            return fail("--keypad: " + error, 2);
        sim.addKeypad(keypad->first, keypad->second);
    }
    sim.tickets() = presses;
    QByteArray error;
    const bool opened = parser.isSet("device") ? sim.openDevice(parser.value("device").toLocal8Bit(), &error)
                                               : sim.openPty(&error);
    if (!opened)
        return fail(error, 1);
    const QByteArray link = parser.value("link").toLocal8Bit();
    if (!link.isEmpty() && !MakeLink(link, sim.devicePath(), &error))
        return fail(error, 1);

    std::printf("busim: device %s\n", sim.devicePath().constData());
    std::fflush(stdout);
    sim.start();
    const int rc = QCoreApplication::exec();
    if (!link.isEmpty())
        RemoveOwnLink(link, sim.devicePath());
    if (log != stdout)
        std::fclose(log);
    return rc;
}
