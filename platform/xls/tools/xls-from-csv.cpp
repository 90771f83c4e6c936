// xls-from-csv IN.csv OUT.xls [SHEET]
// Turns a UTF-8 CSV file (RFC 4180 quoting, line breaks inside quotes allowed) into an Excel
// 97-2003 workbook. A caption ending in ":date", ":time", ":datetime" or ":number" types its
// column (values in ISO form: 2024-01-31, 13:45:00, 2024-01-31 13:45:00; numbers with a dot);
// other columns are text. An empty field is an empty cell. The sheet is named SHEET, or after
// the CSV file.

#include "platform/xls/XlsError.h"
#include "platform/xls/XlsWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

// One record; false at the end of the input. Quoted fields may run over several lines.
bool readRecord(QFile &in, QList<QByteArray> &fields)
{
    fields.clear();
    QByteArray line;
    do {
        if (in.atEnd())
            return false;
        line = in.readLine();
    } while (line == "\n" || line == "\r\n"); // blank lines hold no record

    qsizetype i = 0;
    for (;;) {
        QByteArray field;
        if (i < line.size() && line[i] == '"') {
            ++i;
            for (;;) {
                const qsizetype quote = line.indexOf('"', i);
                if (quote < 0) { // the line break belongs to the field
                    field.append(line.constData() + i, line.size() - i);
                    i = line.size();
                    if (in.atEnd())
                        break;
                    line = in.readLine();
                    i = 0;
                    continue;
                }
                field.append(line.constData() + i, quote - i);
                i = quote + 1;
                if (i < line.size() && line[i] == '"') {
                    field += '"';
                    ++i;
                    continue;
                }
                break;
            }
        }
        qsizetype end = i;
        while (end < line.size() && line[end] != ',' && line[end] != '\n' && line[end] != '\r')
            ++end;
        field.append(line.constData() + i, end - i);
        fields.append(field);
        if (end == line.size() || line[end] != ',')
            return true;
        i = end + 1;
    }
}

void typedCaption(QString caption, QStringList &captions, QList<XlsWriter::Kind> &kinds)
{
    static const QList<QPair<QString, XlsWriter::Kind>> suffixes = {
        {QStringLiteral(":date"), XlsWriter::Kind::Date},
        {QStringLiteral(":time"), XlsWriter::Kind::Time},
        {QStringLiteral(":datetime"), XlsWriter::Kind::DateTime},
        {QStringLiteral(":number"), XlsWriter::Kind::Number},
    };
    XlsWriter::Kind kind = XlsWriter::Kind::Text;
    for (const auto &[suffix, k] : suffixes) {
        if (caption.endsWith(suffix, Qt::CaseInsensitive)) {
            caption.chop(suffix.size());
            kind = k;
            break;
        }
    }
    captions.append(caption);
    kinds.append(kind);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() < 3 || args.size() > 4) {
        err << "usage: xls-from-csv IN.csv OUT.xls [SHEET]\n";
        return 2;
    }
    QFile in(args[1]);
    if (!in.open(QIODevice::ReadOnly)) {
        err << "Cannot read \"" << args[1] << "\": " << in.errorString() << "\n";
        return 1;
    }
    try {
        XlsWriter out(args[2], args.size() == 4 ? args[3] : QFileInfo(args[1]).completeBaseName());
        QList<QByteArray> fields;
        QStringList captions;
        QList<XlsWriter::Kind> kinds;
        if (readRecord(in, fields)) {
            if (fields[0].startsWith("\xEF\xBB\xBF"))
                fields[0].remove(0, 3);
            for (const QByteArray &f : fields)
                typedCaption(QString::fromUtf8(f), captions, kinds);
        }
        out.setHeader(captions, kinds);
        QVariantList row;
        while (readRecord(in, fields)) {
            row.clear();
            for (const QByteArray &f : fields)
                row.append(QString::fromUtf8(f));
            out.addRow(row);
        }
        out.finish();
    } catch (const XlsError &e) {
        err << e.text() << "\n";
        return 1;
    }
    return 0;
}
