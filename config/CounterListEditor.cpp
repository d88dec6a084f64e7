#include "CounterListEditor.h"

#include "CounterList.h"
#include "SettingsText.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

CounterListEditor::CounterListEditor(CounterList* list, int index, const QString& comboName,
                                     const QString& addName, const QString& deleteName,
                                     const QString& clearName, QWidget* parent)
    : QWidget(parent)
    , list_(list)
    , combo_(new QComboBox(this))
{
    const QString suffix = QStringLiteral("_%1").arg(index);
    combo_->setObjectName(comboName + suffix);
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setMinimumContentsLength(3);
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    limitToStoredText(combo_->lineEdit(), CounterList::kMaxEntryLength);
    // The edit field's text is what Add takes; the list completer would change it.
    combo_->setCompleter(nullptr);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(combo_);
    auto addButton = [&](const QString& caption, const QString& name, auto handler) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name + suffix);
        b->setAutoDefault(false);
        b->setMaximumWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("Delete")) + 16);
        connect(b, &QPushButton::clicked, this, [this, handler] {
            handler();
            refresh();
        });
        layout->addWidget(b);
    };
    addButton(QStringLiteral("Add"), addName, [this] { list_->add(); });
    addButton(QStringLiteral("Delete"), deleteName, [this] { list_->removeSelected(); });
    addButton(QStringLiteral("Clear"), clearName, [this] { list_->clear(); });

    connect(combo_->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { list_->setEditText(typedText(text)); });
    connect(combo_, &QComboBox::activated, this, [this](int i) {
        list_->select(i);
        refresh();
    });
    refresh();
}

void CounterListEditor::refresh()
{
    const QSignalBlocker block(combo_);
    combo_->clear();
    for (const QByteArray& entry : list_->entries())
        combo_->addItem(shownText(entry));
    combo_->setCurrentIndex(list_->selectedIndex());
    combo_->setEditText(shownText(list_->editText()));
}
