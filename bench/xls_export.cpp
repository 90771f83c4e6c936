// The workbook writer on a list shaped like the tracking export (34 columns: long distinct Thai
// texts, short repeated ones, dates, times): prints the time to write it and the peak memory.
//
//     bench-xls-export ROWS [PATH]     (ROWS 960717 is the whole range of 1,000,000 complaints)

#include "platform/xls/XlsWriter.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

static qint64 peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 rows = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000;
    QTemporaryDir dir;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("bench.xls"));
    constexpr int columns = 34;
    QStringList captions;
    QList<XlsWriter::Kind> kinds;
    for (int c = 0; c < columns; ++c) {
        captions << QStringLiteral("คอลัมน์ %1").arg(c + 1);
        kinds << (c == 3 || c == 20 ? XlsWriter::Kind::Date : c == 4 ? XlsWriter::Kind::Time : XlsWriter::Kind::Text);
    }
    const QString words = QStringLiteral("ร้องเรียนเรื่องถนนชำรุดหน้าบ้านเลขที่ ");
    const qint64 before = peakKiB();
    QElapsedTimer t;
    t.start();
    XlsWriter w(path, QStringLiteral("ข้อมูล"));
    w.setHeader(captions, kinds);
    QVariantList values;
    for (qint64 r = 0; r < rows; ++r) {
        values.clear();
        for (int c = 0; c < columns; ++c) {
            if (c == 3 || c == 20)
                values << QDate(2020, 1, 1).addDays(r % 1500);
            else if (c == 4)
                values << QTime(8, 0).addSecs(int(r % 36000));
            else if (c < 12) // long texts, each its own
                values << words + QString::number(r * columns + c) + words.left(20 + c);
            else if (c < 24) // short texts that repeat
                values << QStringLiteral("หมวด %1").arg((r * 7 + c) % 40);
            else if (c < 30) // short texts mostly distinct (numbers, names)
                values << QStringLiteral("0%1").arg(800000000 + r * 3 + c);
            else
                values << QVariant();
        }
        w.addRow(values);
    }
    w.finish();
    const double secs = t.elapsed() / 1000.0;
    QTextStream out(stdout);
    out << "rows " << rows << " x " << columns << " columns, " << w.rowCount() << " written\n"
        << "export seconds " << QString::number(secs, 'f', 2) << "\n"
        << "peak RSS MiB " << QString::number(peakKiB() / 1024.0, 'f', 1) << " (before writing "
        << QString::number(before / 1024.0, 'f', 1) << ")\n"
        << "file MiB " << QString::number(QFile(path).size() / 1048576.0, 'f', 1) << "\n";
    return 0;
}
