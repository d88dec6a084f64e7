#include "Console.h"
#include "DataFolder.h"
#include "QtPlatform.h"
#include "frmMain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// Qt's own messages pass through here: the few that every start prints and that
// tell the operator nothing are dropped, and a display that cannot be opened ends
// the program with one line instead of an abort.
QtMessageHandler qtDefaultHandler = nullptr;
bool openingDisplay = false;
QList<std::pair<QtMsgType, QString>> heldWhileOpening;

bool isStartNoise(const QMessageLogContext& context, const QString& text)
{
    // The offscreen platform cannot pass size hints on or raise a window; without a
    // sound server the audio goes on silently, paced by the clock.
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

void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (isStartNoise(context, text))
        return;
    if (openingDisplay) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "ostrel: cannot open the display (%s); to run without one, start it as "
                                 "QT_QPA_PLATFORM=offscreen ostrel ...\n",
                         qPrintable(displayTried()));
            std::_Exit(2);
        }
        // Said only if the display opens after all: a failed one is said in one line.
        heldWhileOpening.append({type, text});
        return;
    }
    qtDefaultHandler(type, context, text);
}

} // namespace

int main(int argc, char** argv)
{
    // The command line first, before any GUI: help, version and option errors work
    // anywhere, also on a machine without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Queue console on the counter bus."));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help."));
    const QCommandLineOption versionOption(QStringLiteral("version"), QStringLiteral("Shows the version."));
    const QCommandLineOption dirOption(QStringLiteral("dir"),
                                       QStringLiteral("The data folder, where every file of the console lives (default: the current folder)."),
                                       QStringLiteral("DIR"), QDir::currentPath());
    parser.addOptions({helpOption, versionOption, dirOption});
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "ostrel: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(helpOption)) {
        // Without an application object Qt cannot name the program itself.
        std::fputs(qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("ostrel"))), stdout);
        return 0;
    }
    if (parser.isSet(versionOption)) {
        std::printf("ostrel %s\n", OSTREL_VERSION);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "ostrel: unexpected argument: %s\n", qPrintable(parser.positionalArguments().first()));
        return 2;
    }
    // An empty name would be taken as the current folder, which was not asked for.
    if (parser.value(dirOption).isEmpty()) {
        std::fputs("ostrel: the folder name is empty (--dir \"\")\n", stderr);
        return 2;
    }
    const QString dataDir = QDir(parser.value(dirOption)).absolutePath();
    if (!QFileInfo::exists(dataDir)) {
        std::fprintf(stderr, "ostrel: the folder %s does not exist\n", qPrintable(dataDir));
        return 2;
    }
    if (!QFileInfo(dataDir).isDir()) {
        std::fprintf(stderr, "ostrel: %s is not a folder\n", qPrintable(dataDir));
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("ostrel: no display (DISPLAY is not set); to run without one, start it as "
                   "QT_QPA_PLATFORM=offscreen ostrel ...\n", stderr);
        return 2;
    }

    qtDefaultHandler = qInstallMessageHandler(onQtMessage);
    openingDisplay = true;

    QApplication app(argc, argv);
    openingDisplay = false;
    for (const auto& [type, text] : std::exchange(heldWhileOpening, {}))
        qtDefaultHandler(type, QMessageLogContext(), text);

    // One console per data folder, before anything in it is written. Taking the lock
    // creates its file, so it waits for the display: a start refused for its display
    // leaves the folder as it was.
    if (!DataFolder::lockForThisConsole(dataDir))
        return 2;

    QApplication::setApplicationName(QStringLiteral("ostrel"));
    // A face whose stacked Vietnamese marks stay apart at the dialogs' small sizes
    // ("QUẦY", "LẦU", "SỐ"); the platform's own font where it is not installed.
    QFont dialogs = QApplication::font();
    dialogs.setFamilies({QStringLiteral("Noto Sans"), dialogs.family()});
    QApplication::setFont(dialogs);
    // Files opened by their bare name are looked up in the data folder.
    QDir::setCurrent(dataDir);

    QtPlatform platform;
    Console console(platform, dataDir);
    frmMain window(console, dataDir);
    installTerminationHandler([&console] { console.Form_QueryUnload(); });

    console.Main();
    return app.exec();
}
