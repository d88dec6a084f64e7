#pragma once
#include "FileChooser.h"

#include <QList>

// Records each request and answers from a list set by the test; an empty
// answer (or none left) is a cancelled chooser.
class SimFileChooser : public FileChooser {
public:
    struct Request {
        QStringList filters;
        int selected = -1;
    };
    QString openFile(QWidget*, const QStringList& filters, int selected) override
    {
        requests.append({filters, selected});
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    QStringList answers;
    QList<Request> requests;
};
