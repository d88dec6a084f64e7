#include "ConfigStores.h"
#include "Files.h"
#include "frmGroups.h"
#include "frmStair.h"
#include "frmTable.h"
#include "../platform/TestApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void typeInto(QComboBox* combo, const QString& text)
{
    combo->lineEdit()->selectAll();
    QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
    QTest::keyClicks(combo->lineEdit(), text);
}

QByteArray fileIn(const QTemporaryDir& dir, const char* name)
{
    QByteArray bytes;
    Files::read(dir.filePath(QString::fromLatin1(name)), &bytes);
    return bytes;
}

QStringList labelTexts(QWidget* w)
{
    QStringList texts;
    for (QLabel* l : w->findChildren<QLabel*>())
        texts << l->text();
    return texts;
}

class StoreDialogs : public ::testing::Test {
protected:
    void SetUp() override { app(); }
    QTemporaryDir dir;
    ConfigStores stores{dir.path()};
};

} // namespace

TEST_F(StoreDialogs, GroupsDialogEditsTheLiveModelAndEveryCloseSaves)
{
    auto* dlg = new frmGroups(stores);
    dlg->show();
    EXPECT_EQ(dlg->windowTitle(), "Groups");
    const QStringList labels = labelTexts(dlg);
    for (const char* text : {"CHỌN BÀN PHỤC VỤ CHÍNH CHO PHÍM VÀO", "Phim 1", "Phim 20", "PHÍM IN 7", "Group 7",
                             "Số Quầy Bắt Đầu Nhóm", "Set vào phím", "UP", "RIGHT"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    EXPECT_EQ(dlg->findChildren<QComboBox*>().size(), 20 + 7 + 4);
    EXPECT_EQ(child<QLineEdit>(dlg, "txtNumInDirect_0")->text(), "9");
    EXPECT_FALSE(child<QRadioButton>(dlg, "optLenNum_0")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(dlg, "optLenNum_1")->isChecked());

    // Type 5 and Add: the engine sees it at once, before the dialog closes.
    auto* combo = child<QComboBox>(dlg, "cboTables_2");
    typeInto(combo, "5");
    click(dlg, "cmdAdd_2");
    EXPECT_EQ(stores.groups().cboTables(2).entries(), (QList<QByteArray>{"5"}));
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->currentText(), "5");
    // The edit field takes two characters and refuses a double quote.
    typeInto(combo, "1\"234");
    EXPECT_EQ(combo->currentText(), "12");
    click(dlg, "cmdAdd_2");

    auto* direct = child<QComboBox>(dlg, "cboDirect_6");
    typeInto(direct, "15");
    click(dlg, "cmdAddDirect_6");
    EXPECT_EQ(stores.groups().SearchGroups(15), 7);

    QTest::keyClicks(child<QLineEdit>(dlg, "txtKeyMap_1"), "3\"");
    EXPECT_EQ(stores.groups().txtKeyMap(1), "3");
    click(dlg, "chkDirect");
    EXPECT_EQ(stores.groups().chkDirect(), 1);
    click(dlg, "optLenNum_1");
    click(dlg, "optLenNum_0");
    EXPECT_TRUE(stores.groups().optLenNum(0));
    EXPECT_FALSE(stores.groups().optLenNum(1));

    // Pick the first entry and delete it: the edit field shows the first remaining one.
    combo->activated(0);
    click(dlg, "cmdDelete_2");
    EXPECT_EQ(stores.groups().cboTables(2).entries(), (QList<QByteArray>{"12"}));
    EXPECT_EQ(combo->currentText(), "12");
    click(dlg, "cmdDelete_2"); // nothing picked now
    EXPECT_EQ(combo->count(), 1);

    dlg->close(); // the close box saves as OK does
    EXPECT_FALSE(stores.isGroupsLoaded());
    const QByteArray saved = fileIn(dir, "groups.txt");
    EXPECT_TRUE(saved.startsWith("-1\r\n\"\"\r\n-1\r\n\"\"\r\n0\r\n\"12\"\r\n")) << saved.constData();
    EXPECT_TRUE(saved.endsWith("\"1\"\r\n\"0\"\r\n\"True\"\r\n\"False\"\r\n"));
    delete dlg;

    // Created again, the dialog shows the file's values; Clear empties a list.
    frmGroups again(stores);
    auto* reloaded = child<QComboBox>(&again, "cboTables_2");
    EXPECT_EQ(reloaded->currentText(), "12");
    EXPECT_TRUE(child<QCheckBox>(&again, "chkDirect")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(&again, "optLenNum_0")->isChecked());
    EXPECT_EQ(child<QLineEdit>(&again, "txtKeyMap_1")->text(), "3");
    click(&again, "cmdClear_2");
    EXPECT_EQ(reloaded->count(), 0);
    EXPECT_EQ(reloaded->currentText(), "");
    click(&again, "cmdExit");
    EXPECT_TRUE(fileIn(dir, "groups.txt").startsWith("-1\r\n\"\"\r\n-1\r\n\"\"\r\n-1\r\n"));
}

TEST_F(StoreDialogs, SecondaryListsDialogSavesOnOk)
{
    frmTable dlg(stores);
    EXPECT_EQ(dlg.windowTitle(), "SecondGroup");
    EXPECT_TRUE(labelTexts(&dlg).contains(QString::fromUtf8("CHỌN BÀN PHỤC VỤ PHỤ CHO PHÍM VÀO")));
    EXPECT_EQ(labelTexts(&dlg).count("Ban"), 20);
    EXPECT_EQ(dlg.findChildren<QComboBox*>().size(), 20);
    typeInto(child<QComboBox>(&dlg, "cboTables_0"), "7");
    click(&dlg, "cmdAdd_0");
    EXPECT_EQ(stores.secondaryLists().cboTables(0).names(7), CounterList::Naming::Named);
    click(&dlg, "cmdOK");
    QFile expected(QStringLiteral(TEST_FIXTURES "/Secgroups_example.txt"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(fileIn(dir, "Secgroups.txt"), expected.readAll());
}

TEST_F(StoreDialogs, FloorDialogShowsFifteenCountersAndSelectsOnFocus)
{
    ASSERT_TRUE(Files::writeAtomic(dir.filePath("stair.txt"), "\" 1 1 2" + QByteArray(80, ' ') + "ab\"\r\n"));
    frmStair dlg(stores);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.windowTitle(), "Floor");
    EXPECT_EQ(child<QLabel>(&dlg, "lblQuay_1")->text(), QString::fromUtf8("BÀN 1"));
    EXPECT_EQ(child<QLabel>(&dlg, "lblQuay_15")->text(), QString::fromUtf8("BÀN 15"));
    for (int n = 1; n <= 44; ++n)
        EXPECT_EQ(child<QLineEdit>(&dlg, QStringLiteral("txtStair_%1").arg(n))->isVisible(), n <= 15) << n;
    EXPECT_EQ(labelTexts(&dlg).count(QString::fromUtf8("LẦU")), 4);
    int shownHeadings = 0;
    for (const QLabel* l : dlg.findChildren<QLabel*>())
        shownHeadings += l->text() == QString::fromUtf8("LẦU") && l->isVisible();
    EXPECT_EQ(shownHeadings, 2) << "the headings of the hidden columns hide with them";

    auto* box = child<QLineEdit>(&dlg, "txtStair_2");
    EXPECT_EQ(box->text(), " 1");
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_EQ(box->selectedText(), " 1");
    QTest::keyClicks(box, "3\"45");
    EXPECT_EQ(box->text(), "34");
    EXPECT_EQ(stores.floors().txtStair(2), "34") << "the engine reads the floor at once";

    QWidget* next = child<QLineEdit>(&dlg, "txtStair_3");
    next->setFocus(Qt::TabFocusReason);
    QTest::qWait(20);
    EXPECT_EQ(static_cast<QLineEdit*>(next)->selectedText(), " 2");

    click(&dlg, "cmdExit");
    EXPECT_EQ(fileIn(dir, "stair.txt"), "\" 134 2" + QByteArray(80, ' ') + "ab\"\r\n") << "hidden counters kept";
}
