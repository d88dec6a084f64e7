#include "Console.h"
#include "DataFolder.h"
#include "QtPlatform.h"
#include "frmMain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <cstdio>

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
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("The program folder, where every data file lives."),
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
    const QString dataDir = QDir(parser.value(dirOption)).absolutePath();
    if (!QDir(dataDir).exists()) {
        std::fprintf(stderr, "ostrel: the folder %s does not exist\n", qPrintable(dataDir));
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("ostrel: no display (DISPLAY is not set); to run without one, start it as "
                   "QT_QPA_PLATFORM=offscreen ostrel ...\n", stderr);
        return 2;
    }

    // One console per data folder, before anything in it is written.
    if (!DataFolder::lockForThisConsole(dataDir))
        return 2;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrel"));
    // Files opened by their bare name are looked up in the program folder.
    QDir::setCurrent(dataDir);

    QtPlatform platform;
    Console console(platform, dataDir);
    frmMain window(console, dataDir);
    installTerminationHandler([&console] { console.Form_QueryUnload(); });

    console.Main();
    return app.exec();
}
