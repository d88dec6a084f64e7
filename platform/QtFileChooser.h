#pragma once
#include "FileChooser.h"

class QtFileChooser : public FileChooser {
public:
    QString openFile(QWidget* parent, const QStringList& filters, int selected) override;
};
