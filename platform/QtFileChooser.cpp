#include "QtFileChooser.h"

#include <QFileDialog>

QString QtFileChooser::openFile(QWidget* parent, const QStringList& filters, int selected)
{
    QString chosenFilter = (selected >= 0 && selected < filters.size()) ? filters.at(selected) : QString();
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filters.join(QStringLiteral(";;")),
                                        &chosenFilter);
}
