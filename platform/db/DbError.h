#pragma once
// Every failure of the data layer: the server's or the client's text, and its error number
// (0 for our own checks).

#include <QString>
#include <stdexcept>

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &text, unsigned code = 0)
        : std::runtime_error(text.toStdString()), m_text(text), m_code(code) {}
    QString text() const { return m_text; }
    unsigned code() const { return m_code; }

private:
    QString m_text;
    unsigned m_code;
};
