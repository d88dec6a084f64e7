#include "BoardOptions.h"

#include <QCommandLineParser>
#include <QDir>

namespace {
BoardCommandLine failure(const QString &error) { return {std::nullopt, "kesmar: " + error, 2}; }
}

BoardCommandLine parseBoardOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("kesmar, the display board: shows the last five calls.");
    const QCommandLineOption helpOption({"h", "help"}, "Shows this help.");
    const QCommandLineOption versionOption("version", "Shows the version.");
    const QCommandLineOption dirOption("dir", "Folder that holds pages/ and VIDEOS/ (default: the current folder).", "DIR");
    const QCommandLineOption portOption("port", "TCP port for call messages (default: 6005).", "N");
    const QCommandLineOption allowOption("allow", "Addresses allowed to send calls (default: loopback only). "
                                                  "Repeated options add up.", "ADDR[,ADDR...]");
    parser.addOptions({helpOption, versionOption, dirOption, portOption, allowOption});
    if (!parser.parse(arguments))
        return failure(parser.errorText());
    if (parser.isSet(helpOption)) {
        // Without an application object Qt cannot name the program itself.
        return {std::nullopt, parser.helpText().replace("<executable_name>", "kesmar"), 0};
    }
    if (parser.isSet(versionOption))
        return {std::nullopt, QString("kesmar %1\n").arg(OSTREL_VERSION), 0};
    if (!parser.positionalArguments().isEmpty())
        return failure("unexpected argument: " + parser.positionalArguments().first());

    BoardOptions options;
    options.dir = parser.isSet(dirOption) ? parser.value(dirOption) : QDir::currentPath();
    if (parser.isSet(portOption)) {
        bool ok = false;
        const uint port = parser.value(portOption).toUInt(&ok);
        if (!ok || port == 0 || port > 65535)
            return failure("invalid port: " + parser.value(portOption));
        options.port = quint16(port);
    }
    for (const QString &value : parser.values(allowOption)) {
        for (const QString &text : value.split(',', Qt::SkipEmptyParts)) {
            const QHostAddress address(text.trimmed());
            if (address.isNull())
                return failure("invalid address: " + text);
            options.allowed.append(address);
        }
    }
    return {options, QString(), 0};
}
