// libFuzzer: the CSV reader of xls-from-csv reads any bytes to the end without a crash and
// never reads past its input.

#define main xls_from_csv_main
#include "platform/xls/tools/xls-from-csv.cpp"
#undef main

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = QStringLiteral("%1/velmora_fuzz_csv_%2.csv").arg(QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm") : QStringLiteral("/tmp")).arg(getpid());
    QFile in(path);
    if (!in.open(QIODevice::ReadWrite | QIODevice::Truncate))
        abort();
    in.write(reinterpret_cast<const char *>(data), qint64(size));
    in.seek(0);
    QList<QByteArray> fields;
    QStringList captions;
    QList<XlsWriter::Kind> kinds;
    qsizetype total = 0;
    for (int records = 0; readRecord(in, fields); ++records) {
        if (records > int(size) + 1)
            abort(); // every record consumes input
        for (const QByteArray &f : fields) {
            total += f.size();
            if (records == 0)
                typedCaption(QString::fromUtf8(f), captions, kinds);
        }
    }
    if (total > qsizetype(size))
        abort();
    return 0;
}
