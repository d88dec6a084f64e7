#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The board's command line: its folder, its call port and the senders it admits.
struct BoardOptions
{
    QString dir;
    quint16 port = 6005;
    QList<QHostAddress> allowed; // empty: loopback only
};

// What the command line asks for: the board with its options, or a text and an end.
struct BoardCommandLine
{
    std::optional<BoardOptions> options; // set: run the board
    QString text; // otherwise: the help or version text for stdout, or the error for stderr
    int exitCode = 0; // 0 after help or version, 2 after an error
};

// Reads the arguments (the program name first). Needs no application object, so it
// works before the GUI starts and on a machine without a display.
BoardCommandLine parseBoardOptions(const QStringList &arguments);
