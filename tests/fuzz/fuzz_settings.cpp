// libFuzzer: any bytes as the settings file read back without a crash; any value written through
// the encoder reads back exactly.

#include "data/SettingsFile.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = QStringLiteral("%1/velmora_fuzz_settings_%2.ini").arg(QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm") : QStringLiteral("/tmp")).arg(getpid());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    SettingsFile file(path);
    for (const char *key : {"Server", "Username", "Password", "Database", "Port", "HIS"})
        (void)file.readString(QStringLiteral("setting2"), QLatin1String(key), QStringLiteral("default"));
    (void)file.loadProblem();

    // The same bytes as one value: a single line (the file is line-based), read back exactly.
    QString value = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    value.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    if (SettingsFile::decodeValue(SettingsFile::encodeValue(value)) != value)
        abort();
    return 0;
}
