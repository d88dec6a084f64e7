#include "StoreDialog.h"

#include "CounterListEditor.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

StoreDialog::StoreDialog(const QString& caption, std::function<void()> unload, QWidget* parent)
    : QDialog(parent)
    , unload_(std::move(unload))
{
    setWindowTitle(caption);
}

void StoreDialog::done(int result)
{
    if (!unloaded_) {
        unloaded_ = true;
        unload_();
    }
    QDialog::done(result);
}

void StoreDialog::addTitle(QBoxLayout* layout, const QString& title)
{
    auto* label = new QLabel(title, this);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

void StoreDialog::addCloseButtons(QBoxLayout* layout, const QString& okCaption, const QString& exitCaption)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(okCaption, this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    auto* exit = new QPushButton(exitCaption, this);
    exit->setObjectName(QStringLiteral("cmdExit"));
    for (QPushButton* b : {ok, exit}) {
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, &QDialog::accept);
        row->addWidget(b);
    }
    row->addStretch();
    layout->addLayout(row);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QGridLayout* makeKeyListGrid(const QString& caption, const std::function<CounterList*(int)>& listOf,
                             QWidget* parent)
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    for (int i = 0; i < 20; ++i) {
        const int column = i / 5;
        const int row = i % 5;
        grid->addWidget(new QLabel(caption, parent), 2 * row, 2 * column + 1);
        grid->addWidget(new QLabel(QStringLiteral("Phim %1").arg(i + 1), parent), 2 * row + 1, 2 * column);
        grid->addWidget(new CounterListEditor(listOf(i), i, QStringLiteral("cboTables"), QStringLiteral("cmdAdd"),
                                              QStringLiteral("cmdDelete"), QStringLiteral("cmdClear"), parent),
                        2 * row + 1, 2 * column + 1);
    }
    return grid;
}
