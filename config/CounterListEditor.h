#pragma once
#include <QString>
#include <QWidget>

class CounterList;
class QComboBox;
class QPushButton;

// A counter list in a dialog: its drop-down box with an edit field, and the "Add",
// "Delete" and "Clear" buttons to its right, working on the live list.
class CounterListEditor : public QWidget {
    Q_OBJECT
public:
    // Object names: comboName_index, addName_index, deleteName_index, clearName_index.
    CounterListEditor(CounterList* list, int index, const QString& comboName, const QString& addName,
                      const QString& deleteName, const QString& clearName, QWidget* parent = nullptr);

    QComboBox* combo() const { return combo_; }
    // Shows the list as it is now.
    void refresh();

private:
    CounterList* list_;
    QComboBox* combo_;
};
