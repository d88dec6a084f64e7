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

// Reads the arguments (the program name first). On a bad argument, returns nothing and
// says why in *error.
std::optional<BoardOptions> parseBoardOptions(const QStringList &arguments, QString *error);
