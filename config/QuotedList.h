#pragma once
#include <QByteArray>

// The settings files' line format: texts in double quotes, numbers bare, CR LF after
// each value. Read back value by value: a quoted value ends at its closing quote, a
// bare one at the first comma or line end. Bytes throughout: values are 8-bit texts.
class QuotedListWriter {
public:
    QuotedListWriter& text(const QByteArray& value);
    QuotedListWriter& number(qint64 value);
    const QByteArray& bytes() const { return out_; }

private:
    QByteArray out_;
};

class QuotedListReader {
public:
    explicit QuotedListReader(const QByteArray& data) : data_(data) {}
    // Reads the next value; false when the input is used up.
    bool next(QByteArray* value);
    bool atEnd() const { return pos_ >= data_.size(); }

private:
    QByteArray data_;
    qsizetype pos_ = 0;
};

// Whether a text can be stored in the format: no double quote, no line break.
bool isQuotedListSafe(const QByteArray& text);
