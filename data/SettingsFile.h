#pragma once
// The connection settings file: a plain INI file of "key=value" lines that other programs can
// read. Section and key names match without regard to case; a value keeps every character it was
// written with (";", "=", quotes, backslashes, inner blanks, Thai text). Leading or trailing
// blanks, and a value that starts and ends with the same quote, are kept by writing the value
// inside double quotes, which INI readers strip. The file is UTF-8.
//
// Each write rewrites the whole file at once, keeping other sections, keys and comments; on POSIX
// the file is readable by its owner only (mode 0600), since it holds a password.
//
// A file may stand in for an older one at another path (legacyPath): until the file exists, it
// is read from the older one, and the first write creates it with the older one's content.

#include <QString>
#include <QStringList>

#include <functional>

// The file settings are read from and the one they are written to.
struct SettingsLocation {
    QString read;
    QString write;
    bool operator==(const SettingsLocation &) const = default;
};

class SettingsFile {
public:
    explicit SettingsFile(const QString &path, const QString &legacyPath = QString());
    // The program's settings: defaultPath(), standing in for legacyPath().
    static SettingsFile standard();

    // The file the program writes: connect_p.ini in the user's configuration folder, that is
    // %LOCALAPPDATA%\VelmoraApp on Windows and XDG_CONFIG_HOME elsewhere.
    static QString defaultPath();
    // The file of the program we replace, read until the user's own exists:
    // C:\Windows\System32\connect_p.ini on Windows, none elsewhere.
    static QString legacyPath();
    // A test's own folder in place of the user's configuration folder (where XDG_CONFIG_HOME
    // cannot move it); empty restores the user's.
    static void setConfigFolder(const QString &folder);

    // The user's file once it exists; before that the legacy file when that exists, written to
    // the user's path; with neither, the user's path for both.
    static SettingsLocation locate(const QString &perUser, const QString &legacy,
                                   const std::function<bool(const QString &)> &exists);

    // The file written.
    QString path() const { return m_path; }
    // The file read: path(), or the legacy file while path() does not exist.
    QString readPath() const { return m_readPath; }
    // Why the file could not be used (unreadable, a folder, not a text file), in Thai; empty when
    // it was read or is simply missing. The defaults stand in for every value then.
    QString loadProblem() const { return m_problem; }
    // A missing file, section or key is not an error: the default is returned.
    QString readString(const QString &section, const QString &key, const QString &defaultValue) const;
    // The silence limit of the database link in seconds: key SilenceSeconds of section [network],
    // 90 when missing or not a whole number from 1 up.
    int silenceSeconds() const;
    static constexpr int kDefaultSilenceSeconds = 90;
    // Throws std::runtime_error "Unable to write to <path>" when the file cannot be written.
    void writeString(const QString &section, const QString &key, const QString &value);

    // How a value is written after "key=", and read back; exposed for the tests.
    static QString encodeValue(const QString &value);
    static QString decodeValue(const QString &raw);

private:
    void load();
    void save(const QStringList &lines) const;

    QString m_path;
    QString m_legacyPath;
    QString m_readPath;
    QStringList m_lines;
    QString m_problem;
};
