#include "frmSound.h"

#include "DialogButton.h"
#include "FileChooser.h"
#include "SettingsText.h"
#include "SoundSettings.h"
#include "SoundStore.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A box that can show the stored greyed state (2) but that the operator's clicks
// only clear and tick: a greyed box clears, and no click greys it again.
class TwoStateCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override { setCheckState(checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked); }
};

QCheckBox* checkBox(const QString& caption, const QString& name, int value, QWidget* parent)
{
    auto* c = new TwoStateCheckBox(caption, parent);
    c->setObjectName(name);
    c->setCheckState(value == 2 ? Qt::PartiallyChecked : value == 1 ? Qt::Checked : Qt::Unchecked);
    return c;
}

// The selected row, or -1. A list given the focus by Tab has a current row that is
// not selected: nothing acts on it.
int selectedRow(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

int checkValue(int state)
{
    return state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
}

} // namespace

frmSound::frmSound(SoundStore& store, FileChooser& chooser, QWidget* parent)
    : StoreDialog(QStringLiteral("Set Sounds"), [&store, this] { store.close(model_.get()); }, parent)
    , store_(store)
    , chooser_(chooser)
    , model_(store.settingsShared())
{
    auto* top = new QHBoxLayout(this);

    // The file side: the pool of wave files, with the music list in the same place.
    auto* files = new QVBoxLayout;
    files->addWidget(new QLabel(QStringLiteral("Files of Sound"), this));
    fileStack_ = new QStackedWidget(this);
    lstFilename_ = new QListWidget(fileStack_);
    lstFilename_->setObjectName(QStringLiteral("lstFilename"));
    lstMusic_ = new QListWidget(fileStack_);
    lstMusic_->setObjectName(QStringLiteral("lstMusic"));
    fileStack_->addWidget(lstFilename_);
    fileStack_->addWidget(lstMusic_);
    files->addWidget(fileStack_);
    auto* fileButtons = new QGridLayout;
    QPushButton* add = dialogButton(QStringLiteral("Add"), QStringLiteral("cmdAddNum"), this);
    QPushButton* browse = dialogButton(QStringLiteral("Browse"), QStringLiteral("CmdBrowse"), this);
    QPushButton* clear = dialogButton(QStringLiteral("Clear"), QStringLiteral("cmdCear"), this);
    QPushButton* del = dialogButton(QStringLiteral("Delete"), QStringLiteral("cmdDeleteNum"), this);
    QPushButton* play = dialogButton(QStringLiteral("PlaySound"), QStringLiteral("PlaySound"), this);
    fileButtons->addWidget(add, 0, 0);
    fileButtons->addWidget(browse, 0, 1);
    fileButtons->addWidget(clear, 1, 0);
    fileButtons->addWidget(del, 1, 1);
    fileButtons->addWidget(play, 2, 0, 1, 2);
    files->addLayout(fileButtons);
    top->addLayout(files);

    // The speaker side: three lists in one place, one shown.
    auto* speakers = new QVBoxLayout;
    auto* heading = new QLabel(QStringLiteral("Cau"), this);
    heading->setObjectName(QStringLiteral("Label2"));
    speakers->addWidget(heading);
    speakerStack_ = new QStackedWidget(this);
    for (int i = 0; i < 3; ++i) {
        lstSpeaKer_[i] = new QListWidget(speakerStack_);
        lstSpeaKer_[i]->setObjectName(QStringLiteral("lstSpeaKer_%1").arg(i));
        speakerStack_->addWidget(lstSpeaKer_[i]);
        showList(lstSpeaKer_[i], model_->lstSpeaKer[i]);
        connect(lstSpeaKer_[i], &QListWidget::itemClicked, this, [this, i] { lstSpeaKer_Click(i); });
    }
    speakers->addWidget(speakerStack_);
    auto* speakerButtons = new QHBoxLayout;
    QPushButton* clearS = dialogButton(QStringLiteral("Clear"), QStringLiteral("cmdClearS"), this);
    QPushButton* deleteS = dialogButton(QStringLiteral("Delete"), QStringLiteral("cmdDeleteS"), this);
    speakerButtons->addWidget(clearS);
    speakerButtons->addWidget(deleteS);
    speakers->addLayout(speakerButtons);
    top->addLayout(speakers);

    // Languages and options.
    auto* options = new QVBoxLayout;
    auto* frame = new QGroupBox(QStringLiteral("Language"), this);
    frame->setObjectName(QStringLiteral("frmLangguage"));
    auto* frameLayout = new QVBoxLayout(frame);
    const QString optionCaptions[3] = {QStringLiteral("Viet"), QStringLiteral("English"), QStringLiteral("Hoa")};
    for (int i = 0; i < 3; ++i) {
        optViet_[i] = new QRadioButton(optionCaptions[i], frame);
        optViet_[i]->setObjectName(QStringLiteral("optViet_%1").arg(i));
        frameLayout->addWidget(optViet_[i]);
        connect(optViet_[i], &QRadioButton::clicked, this, [this, i] { optViet_Click(i); });
    }
    options->addWidget(frame);
    const QString languageCaptions[3] = {QStringLiteral("Vietnamese"), QStringLiteral("English"),
                                         QStringLiteral("Chinese")};
    for (int i = 0; i < 3; ++i) {
        chkLanguage_[i] = checkBox(languageCaptions[i], QStringLiteral("chkLanguage_%1").arg(i),
                                   model_->chkLanguage[i], this);
        options->addWidget(chkLanguage_[i]);
        connect(chkLanguage_[i], &QCheckBox::stateChanged, this,
                [this, i](int state) { model_->chkLanguage[i] = checkValue(state); });
    }
    chkVersion_ = checkBox(QStringLiteral("Version 2.0"), QStringLiteral("chkVersion"), model_->chkVersion, this);
    chkJoinNumber_ = checkBox(QStringLiteral("Join Number"), QStringLiteral("chkJoinNumber"), model_->chkJoinNumber, this);
    chkPlayMusic_ = checkBox(QStringLiteral("Play Music"), QStringLiteral("chkPlayMusic"), model_->chkPlayMusic, this);
    chkMusic_ = checkBox(QStringLiteral("Set Music"), QStringLiteral("chkMusic"), 0, this);
    connect(chkVersion_, &QCheckBox::stateChanged, this, [this](int s) { model_->chkVersion = checkValue(s); });
    connect(chkJoinNumber_, &QCheckBox::stateChanged, this, [this](int s) { model_->chkJoinNumber = checkValue(s); });
    connect(chkPlayMusic_, &QCheckBox::stateChanged, this, [this](int s) { model_->chkPlayMusic = checkValue(s); });
    connect(chkMusic_, &QCheckBox::clicked, this, [this] { chkMusic_Click(); });
    for (QCheckBox* c : {chkVersion_, chkJoinNumber_, chkPlayMusic_, chkMusic_})
        options->addWidget(c);

    auto* lblVolume = new QLabel(QStringLiteral("Volume Music"), this);
    lblVolume->setObjectName(QStringLiteral("lblVolume"));
    HSVolume_ = new QScrollBar(Qt::Horizontal, this);
    HSVolume_->setObjectName(QStringLiteral("HSVolume"));
    HSVolume_->setRange(0, SoundSettings::kVolumeMax);
    HSVolume_->setValue(model_->HSVolume);
    lblValue_ = new QLabel(QString::number(model_->HSVolume), this);
    lblValue_->setObjectName(QStringLiteral("lblValue"));
    connect(HSVolume_, &QScrollBar::valueChanged, this, [this](int v) {
        model_->HSVolume = v;
        lblValue_->setText(QString::number(v));
    });
    options->addWidget(lblVolume);
    options->addWidget(HSVolume_);
    options->addWidget(lblValue_);

    cmdTestFull_ = dialogButton(QStringLiteral("TestFull"), QStringLiteral("cmdTestFull"), this);
    QPushButton* stop = dialogButton(QStringLiteral("&Stop Sound"), QStringLiteral("cmdStop"), this);
    QPushButton* exit = dialogButton(QStringLiteral("Exit"), QStringLiteral("cmdExit"), this);
    for (QPushButton* b : {cmdTestFull_, stop, exit})
        options->addWidget(b);
    options->addStretch();
    top->addLayout(options);
    top->setSizeConstraint(QLayout::SetFixedSize);

    connect(add, &QPushButton::clicked, this, [this] { cmdAddNum_Click(); });
    connect(lstFilename_, &QListWidget::itemDoubleClicked, this, [this] { cmdAddNum_Click(); });
    connect(browse, &QPushButton::clicked, this, [this] { CmdBrowse_Click(); });
    connect(clear, &QPushButton::clicked, this, [this] { cmdCear_Click(); });
    connect(del, &QPushButton::clicked, this, [this] { cmdDeleteNum_Click(); });
    connect(play, &QPushButton::clicked, this, [this] { PlaySound_Click(); });
    connect(clearS, &QPushButton::clicked, this, [this] { cmdClearS_Click(); });
    connect(deleteS, &QPushButton::clicked, this, [this] { cmdDeleteS_Click(); });
    connect(cmdTestFull_, &QPushButton::clicked, this, [this] { store_.cmdTestFull_Click(); });
    connect(stop, &QPushButton::clicked, this, [this] { store_.cmdStop_Click(); });
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
    store_.onTestFullEnabledChanged = [this] { showTestFullEnabled(); };

    // Form_Load: the file list in front, "Viet" and its speaker list shown.
    showList(lstFilename_, model_->lstFilename);
    showList(lstMusic_, model_->lstMusic);
    fileStack_->setCurrentWidget(lstFilename_);
    optViet_[std::size_t(store_.CurSpeakerList())]->setChecked(true);
    speakerStack_->setCurrentIndex(store_.CurSpeakerList());
    showTestFullEnabled();
}

frmSound::~frmSound()
{
    store_.onTestFullEnabledChanged = nullptr;
}

void frmSound::showList(QListWidget* widget, const QList<QByteArray>& entries)
{
    // Shown afresh with nothing selected, so a second Delete removes nothing unasked.
    widget->clear();
    for (const QByteArray& e : entries)
        widget->addItem(shownText(e));
}

void frmSound::showTestFullEnabled()
{
    cmdTestFull_->setEnabled(store_.testFullEnabled());
}

QListWidget* frmSound::fileSideList() const
{
    return chkMusic_->isChecked() ? lstMusic_ : lstFilename_;
}

QList<QByteArray>& frmSound::fileSideEntries()
{
    return chkMusic_->isChecked() ? model_->lstMusic : model_->lstFilename;
}

QListWidget* frmSound::speakerList() const
{
    return lstSpeaKer_[std::size_t(store_.CurSpeakerList())];
}

void frmSound::chkMusic_Click()
{
    fileStack_->setCurrentWidget(fileSideList());
}

void frmSound::CmdBrowse_Click()
{
    const bool music = chkMusic_->isChecked();
    const QString chosen = chooser_.openFile(
        this, {QStringLiteral("All files (*.*)"), QStringLiteral("Wave files (*.wav)")}, music ? 0 : 1);
    const QByteArray path = QFile::encodeName(chosen);
    // sound.txt cannot hold a double quote or a line break in a path.
    if (path.isEmpty() || !SoundSettings::isStorablePath(path))
        return;
    fileSideEntries().append(path);
    showList(fileSideList(), fileSideEntries());
}

void frmSound::cmdAddNum_Click()
{
    const int row = selectedRow(lstFilename_);
    if (row < 0 || row >= model_->lstFilename.size())
        return;
    QList<QByteArray>& speaker = model_->lstSpeaKer[std::size_t(store_.CurSpeakerList())];
    speaker.append(model_->lstFilename[row]);
    showList(speakerList(), speaker);
}

void frmSound::cmdCear_Click()
{
    fileSideEntries().clear();
    showList(fileSideList(), fileSideEntries());
}

void frmSound::cmdDeleteNum_Click()
{
    const int row = selectedRow(fileSideList());
    if (row < 0 || row >= fileSideEntries().size())
        return;
    fileSideEntries().removeAt(row);
    showList(fileSideList(), fileSideEntries());
}

void frmSound::cmdClearS_Click()
{
    QList<QByteArray>& speaker = model_->lstSpeaKer[std::size_t(store_.CurSpeakerList())];
    speaker.clear();
    showList(speakerList(), speaker);
}

void frmSound::cmdDeleteS_Click()
{
    QList<QByteArray>& speaker = model_->lstSpeaKer[std::size_t(store_.CurSpeakerList())];
    const int row = selectedRow(speakerList());
    if (row < 0 || row >= speaker.size())
        return;
    // The entries after it move up one place: their sound codes fall by one.
    speaker.removeAt(row);
    showList(speakerList(), speaker);
}

void frmSound::optViet_Click(int index)
{
    if (index < 0 || index > 2)
        return;
    store_.setCurSpeakerList(index);
    optViet_[std::size_t(index)]->setChecked(true);
    speakerStack_->setCurrentIndex(index);
}

void frmSound::lstSpeaKer_Click(int index)
{
    QListWidget* list = lstSpeaKer_[std::size_t(index)];
    list->setToolTip(QStringLiteral("ITEM : ") + QString::number(selectedRow(list)));
}

void frmSound::PlaySound_Click()
{
    const int row = selectedRow(fileSideList());
    if (row < 0 || row >= fileSideEntries().size())
        return;
    store_.PlaySound_out(fileSideEntries()[row]);
}

void OpenSoundDialog(SoundStore& store, FileChooser& chooser, QWidget* parent)
{
    frmSound dialog(store, chooser, parent);
    dialog.exec();
}
