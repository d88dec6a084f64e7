#pragma once
#include <QString>
#include <QStringList>

class QWidget;

// The open-file dialog behind an interface, so tests answer it instead of a person.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // Asks for an existing file. filters are "Name (*.ext)" entries, selected is
    // the 0-based filter shown first. Returns the chosen full path, or an empty
    // text when the operator cancels.
    virtual QString openFile(QWidget* parent, const QStringList& filters, int selected) = 0;
};
