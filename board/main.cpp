#include "BoardOptions.h"
#include "frmPageUp.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("kesmar");

    QString error;
    const std::optional<BoardOptions> options = parseBoardOptions(QApplication::arguments(), &error);
    if (!options) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return error.startsWith("Usage:") ? 0 : 2;
    }

    frmPageUp board(BoardSetup{*options, nullptr, nullptr});
    QObject::connect(&board, &frmPageUp::endRequested, &app, [] { QCoreApplication::exit(0); });
    board.showCentred();
    return app.exec();
}
