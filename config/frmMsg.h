#pragma once
#include "MessageFiles.h"

#include <QDialog>

#include <array>

class QComboBox;
class QTextEdit;

// The message-board editor "Message": five coloured texts, each kept in its file
// rtfText0..rtfText4 of the data folder. Shown modeless; the texts are read when it
// opens and written when it closes after a change: each box whose text or colours
// changed, and the files still missing. An untouched box keeps its file byte for
// byte, with formatting this editor does not show.
//
// The files hold VNI bytes; the boxes show them as Unicode letters and the save
// turns them back into the same VNI bytes.
class frmMsg : public QDialog {
    Q_OBJECT
public:
    explicit frmMsg(const QString& dataDir, QWidget* parent = nullptr);
    ~frmMsg() override;

    // Menu Message > Set Message: opens the editor modeless, or brings the open one
    // to the front. It deletes itself when closed.
    static frmMsg* open(const QString& dataDir, QWidget* parent);

    static const QColor& colorOf(const QString& key); // "Red", "Green", "Yellow"

    QTextEdit* rtfText(int i) const { return rtfText_[i]; }
    QComboBox* icbColor() const { return icbColor_; }
    bool MsgDirty = false;
    qint16 CurrentBox = 0;

    void rtfText_Change(int i);
    void rtfText_SelChange(int i);
    void rtfText_KeyUp(int i, int key);
    void icbColor_Click();
    // The closing step: writes the files when a box changed.
    void Form_Unload();
    // Every way of closing (the buttons, Esc, the close box) runs the closing step once.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setSelectionColor(int box, const QColor& color);

    QString dataDir_;
    std::array<QTextEdit*, MessageFiles::kBoxes> rtfText_{};
    // Each box's text and colours as loaded: a box that still shows them keeps its file.
    std::array<Rtf::Document, MessageFiles::kBoxes> loaded_{};
    std::array<MessageFiles::LoadStatus, MessageFiles::kBoxes> loadStatus_{};
    QComboBox* icbColor_ = nullptr;
    bool unloaded_ = false;
};

// The content of a box as the file keeps it (VNI bytes and colours), and back.
Rtf::Document messageDocumentOf(const QTextEdit* box);
void showMessageDocument(QTextEdit* box, const Rtf::Document& document);
