// The real programs of the end-to-end tests: busim on its pseudo-terminal and
// ostrel offscreen beside it.
#pragma once
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <initializer_list>

// busim started with args: the device of its pseudo-terminal, or empty when it
// did not start or did not name one.
inline QByteArray startBusim(QProcess& bus, const QStringList& args)
{
    bus.start(QStringLiteral(TEST_BIN_DIR "/busim"), args);
    if (!bus.waitForStarted(5000) || !bus.waitForReadyRead(5000))
        return {};
    const QByteArray first = bus.readLine().trimmed();
    const QByteArray prefix = "busim: device ";
    return first.startsWith(prefix) ? first.mid(prefix.size()) : QByteArray();
}

// ostrel offscreen, with its settings under configHome and its data in dataDir.
// busim arguments by which ticket keypad 255 and every counter keypad but those named
// answer each poll at once, so that a polling round stays short.
inline QStringList answeringAtOnceExcept(std::initializer_list<int> counters)
{
    QStringList args = {"--answer", "255=XX:0"};
    for (int n = 1; n <= 15; ++n) {
        if (std::find(counters.begin(), counters.end(), n) == counters.end())
            args << "--answer" << QString("%1=XX:0").arg(n);
    }
    return args;
}

inline bool startOstrel(QProcess& ostrel, const QString& configHome, const QString& dataDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", configHome);
    ostrel.setProcessEnvironment(env);
    ostrel.start(QStringLiteral(TEST_BIN_DIR "/ostrel"), {"--dir", dataDir});
    return ostrel.waitForStarted(5000);
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
