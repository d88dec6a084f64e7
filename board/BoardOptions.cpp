#include "BoardOptions.h"

#include <QCommandLineParser>
#include <QDir>

std::optional<BoardOptions> parseBoardOptions(const QStringList &arguments, QString *error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("kesmar, the display board: shows the last five calls.");
    parser.addHelpOption();
    const QCommandLineOption dirOption("dir", "Folder that holds pages/ and VIDEOS/ (default: the current folder).", "DIR");
    const QCommandLineOption portOption("port", "TCP port for call messages (default: 6005).", "N");
    const QCommandLineOption allowOption("allow", "Addresses allowed to send calls (default: loopback only).", "ADDR[,ADDR...]");
    parser.addOptions({dirOption, portOption, allowOption});
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet("help")) {
        *error = parser.helpText();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = "Unexpected argument: " + parser.positionalArguments().first();
        return std::nullopt;
    }

    BoardOptions options;
    options.dir = parser.isSet(dirOption) ? parser.value(dirOption) : QDir::currentPath();
    if (parser.isSet(portOption)) {
        bool ok = false;
        const uint port = parser.value(portOption).toUInt(&ok);
        if (!ok || port == 0 || port > 65535) {
            *error = "Invalid port: " + parser.value(portOption);
            return std::nullopt;
        }
        options.port = quint16(port);
    }
    for (const QString &value : parser.values(allowOption)) {
        for (const QString &text : value.split(',', Qt::SkipEmptyParts)) {
            const QHostAddress address(text.trimmed());
            if (address.isNull()) {
                *error = "Invalid address: " + text;
                return std::nullopt;
            }
            options.allowed.append(address);
        }
    }
    return options;
}
