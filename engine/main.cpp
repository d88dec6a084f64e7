#include "Console.h"
#include "QtPlatform.h"
#include "frmMain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ostrel"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Queue console on the counter bus."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("dir"), QStringLiteral("The program folder, where every data file lives."),
                      QStringLiteral("DIR"), QDir::currentPath()});
    parser.process(app);
    const QString dataDir = QDir(parser.value(QStringLiteral("dir"))).absolutePath();
    if (!QDir(dataDir).exists()) {
        qCritical("ostrel: the folder %s does not exist", qPrintable(dataDir));
        return 2;
    }
    // Files opened by their bare name are looked up in the program folder.
    QDir::setCurrent(dataDir);

    QtPlatform platform;
    Console console(platform, dataDir);
    frmMain window(console, dataDir);
    installTerminationHandler([&console] { console.Form_QueryUnload(); });

    console.Main();
    return app.exec();
}
