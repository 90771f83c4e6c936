#pragma once
// Every failure of the workbook writer: a file that cannot be written, a header that does not
// fit the format, a row that does not fit the header.

#include <QString>
#include <stdexcept>

class XlsError : public std::runtime_error {
public:
    explicit XlsError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};
