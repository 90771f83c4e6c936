#include "SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#ifdef Q_OS_WIN
#include <QSaveFile>
#else
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>
#endif

#include <algorithm>
#include <stdexcept>

namespace {

constexpr qint64 kMaxBytes = 1 << 20;

bool isQuote(QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); }

// Name of the section a line opens, or a null string when the line is no section header.
QString sectionName(const QString &line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return {};
    const int end = t.indexOf(QLatin1Char(']'));
    if (end < 0)
        return {};
    return t.mid(1, end - 1).trimmed();
}

bool isComment(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char(';'));
}

// Index of the line holding the key inside the section, or -1; sectionEnd gets the index after
// the section's last key line (-1 when the section is missing).
int findKey(const QStringList &lines, const QString &section, const QString &key, int *sectionEnd = nullptr)
{
    bool inSection = false;
    int found = -1;
    int end = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const QString name = sectionName(line);
        if (!name.isNull()) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection && end < 0)
                end = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (!line.trimmed().isEmpty())
            end = i + 1;
        if (found >= 0 || isComment(line))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            found = i;
    }
    if (sectionEnd)
        *sectionEnd = end;
    return found;
}

[[noreturn]] void unableToWrite(const QString &path)
{
    throw std::runtime_error(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)).toStdString());
}

QString &configFolderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

SettingsFile::SettingsFile(const QString &path, const QString &legacyPath) : m_path(path), m_legacyPath(legacyPath)
{
    load();
}

SettingsFile SettingsFile::standard() { return SettingsFile(defaultPath(), legacyPath()); }

QString SettingsFile::defaultPath()
{
    if (!configFolderOverride().isEmpty())
        return configFolderOverride() + QStringLiteral("/connect_p.ini");
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#ifdef Q_OS_WIN
    // %LOCALAPPDATA%: the desk account may write it, and it stays on this machine.
    return config + QStringLiteral("/VelmoraApp/connect_p.ini");
#else
    return config + QStringLiteral("/connect_p.ini");
#endif
}

QString SettingsFile::legacyPath()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:/Windows/System32/connect_p.ini");
#else
    return QString();
#endif
}

void SettingsFile::setConfigFolder(const QString &folder) { configFolderOverride() = folder; }

SettingsLocation SettingsFile::locate(const QString &perUser, const QString &legacy,
                                      const std::function<bool(const QString &)> &exists)
{
    if (!legacy.isEmpty() && !exists(perUser) && exists(legacy))
        return {legacy, perUser};
    return {perUser, perUser};
}

void SettingsFile::load()
{
    m_lines.clear();
    m_problem.clear();
    // Looked up at every load: once the first write has created the user's file, it is read.
    m_readPath = locate(m_path, m_legacyPath, [](const QString &p) {
                     const QFileInfo i(p);
                     return i.exists() || i.isSymLink();
                 }).read;
    const QFileInfo info(m_readPath);
    if (!info.exists() && !info.isSymLink())
        return;
    const auto refuse = [this](const QString &why) {
        m_problem = QStringLiteral("อ่านไฟล์ตั้งค่าการเชื่อมต่อ %1 ไม่ได้ (%2) จึงใช้ค่าเริ่มต้นแทน"
                                   " กรุณาตรวจสอบการตั้งค่าแล้วบันทึกใหม่")
                        .arg(QDir::toNativeSeparators(m_readPath), why);
    };
    // Only a regular file of reasonable size: a folder, a pipe or a device is never opened
    // (a pipe would block the start-up), and no settings file is megabytes long.
    if (info.isDir())
        return refuse(QStringLiteral("เป็นโฟลเดอร์ ไม่ใช่ไฟล์"));
    if (!info.isFile())
        return refuse(QStringLiteral("ไม่ใช่ไฟล์ธรรมดา"));
    if (info.size() > kMaxBytes)
        return refuse(QStringLiteral("ไฟล์ใหญ่เกินกว่าจะเป็นไฟล์ตั้งค่า"));
    QFile f(m_readPath);
    if (!f.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("ไม่มีสิทธิอ่านไฟล์: %1").arg(f.errorString()));
    const QByteArray bytes = f.read(kMaxBytes + 1);
    // Not text: a NUL byte or bytes that are not UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (bytes.contains('\0') || utf8.hasError() || bytes.size() > kMaxBytes)
        return refuse(QStringLiteral("เนื้อหาไม่ใช่ไฟล์ตั้งค่าแบบข้อความ"));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Text with no section and no key=value line at all is no settings file.
    const bool ini = std::any_of(lines.cbegin(), lines.cend(), [](const QString &l) {
        return !sectionName(l).isNull() || (!isComment(l) && l.contains(QLatin1Char('=')));
    });
    if (!ini && !text.trimmed().isEmpty())
        return refuse(QStringLiteral("เนื้อหาไม่ใช่ไฟล์ตั้งค่าแบบ INI"));
    m_lines = lines;
}

QString SettingsFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const int i = findKey(m_lines, section, key);
    if (i < 0)
        return defaultValue;
    const QString &line = m_lines.at(i);
    return decodeValue(line.mid(line.indexOf(QLatin1Char('=')) + 1));
}

int SettingsFile::silenceSeconds() const
{
    bool ok = false;
    const int seconds = readString(QStringLiteral("network"), QStringLiteral("SilenceSeconds"), QString()).toInt(&ok);
    return ok && seconds > 0 ? seconds : kDefaultSilenceSeconds;
}

QString SettingsFile::encodeValue(const QString &value)
{
    if (value.isEmpty())
        return value;
    const bool blankEnds = value.front().isSpace() || value.back().isSpace();
    const bool quotedEnds = value.size() >= 2 && isQuote(value.front()) && value.front() == value.back();
    return blankEnds || quotedEnds ? QLatin1Char('"') + value + QLatin1Char('"') : value;
}

QString SettingsFile::decodeValue(const QString &raw)
{
    const QString t = raw.trimmed();
    if (t.size() >= 2 && isQuote(t.front()) && t.front() == t.back())
        return t.mid(1, t.size() - 2);
    return t;
}

void SettingsFile::writeString(const QString &section, const QString &key, const QString &value)
{
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        throw std::invalid_argument("A setting cannot hold a line break.");
    load(); // another program may have changed the file since we read it
    QStringList lines = m_lines;
    const QString line = key + QLatin1Char('=') + encodeValue(value);
    int sectionEnd = -1;
    const int at = findKey(lines, section, key, &sectionEnd);
    if (at >= 0) {
        lines[at] = line;
    } else if (sectionEnd >= 0) {
        lines.insert(sectionEnd, line);
    } else {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << line;
    }
    save(lines);
    m_lines = lines;
}

void SettingsFile::save(const QStringList &lines) const
{
#ifdef Q_OS_WIN
    const QByteArray data = (lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toUtf8();
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // QSaveFile writes beside the file, flushes it to disk and renames it over the file.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        unableToWrite(m_path);
#else
    const QByteArray data = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    const QFileInfo info(m_path);
    QDir().mkpath(info.absolutePath());
    // Written beside the file and renamed over it: a reader never sees half a file, and the
    // temporary file is created readable by its owner only.
    QTemporaryFile tmp(info.absolutePath() + QStringLiteral("/.connect_p.XXXXXX"));
    if (!tmp.open())
        unableToWrite(m_path);
    if (!tmp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || tmp.write(data) != data.size()
        || !tmp.flush() || ::fsync(tmp.handle()) != 0)
        unableToWrite(m_path);
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(info.absoluteFilePath()).constData())
        != 0)
        unableToWrite(m_path);
    tmp.setAutoRemove(false);
#endif
}
