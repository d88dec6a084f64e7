#include "QuotedList.h"

QuotedListWriter& QuotedListWriter::text(const QByteArray& value)
{
    out_ += '"';
    out_ += value;
    out_ += "\"\r\n";
    return *this;
}

QuotedListWriter& QuotedListWriter::number(qint64 value)
{
    out_ += QByteArray::number(value);
    out_ += "\r\n";
    return *this;
}

bool QuotedListReader::next(QByteArray* value)
{
    value->clear();
    const qsizetype n = data_.size();
    while (pos_ < n && (data_[pos_] == ' ' || data_[pos_] == '\t'))
        ++pos_;
    if (pos_ >= n)
        return false;

    if (data_[pos_] == '"') {
        const qsizetype close = data_.indexOf('"', pos_ + 1);
        const qsizetype end = close < 0 ? n : close;
        *value = data_.mid(pos_ + 1, end - pos_ - 1);
        pos_ = close < 0 ? n : close + 1;
        // Whatever follows the closing quote up to the separator is not part of the value.
        while (pos_ < n && data_[pos_] != ',' && data_[pos_] != '\r' && data_[pos_] != '\n')
            ++pos_;
    } else {
        qsizetype end = pos_;
        while (end < n && data_[end] != ',' && data_[end] != '\r' && data_[end] != '\n')
            ++end;
        *value = data_.mid(pos_, end - pos_).trimmed();
        pos_ = end;
    }

    // One separator: a comma, or a line end (CR LF, CR or LF).
    if (pos_ < n && data_[pos_] == ',') {
        ++pos_;
    } else if (pos_ < n && data_[pos_] == '\r') {
        ++pos_;
        if (pos_ < n && data_[pos_] == '\n')
            ++pos_;
    } else if (pos_ < n && data_[pos_] == '\n') {
        ++pos_;
    }
    return true;
}

bool isQuotedListSafe(const QByteArray& text)
{
    return !text.contains('"') && !text.contains('\r') && !text.contains('\n');
}
