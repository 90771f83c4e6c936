#pragma once
// Points the program's settings file (connect_p.ini, under XDG_CONFIG_HOME) at a test database,
// as the demo points it at its own: the file the sign-in reads when it connects by itself.

#include "data/SettingsFile.h"
#include "tests/support/TestDb.h"

#include <QFile>

namespace TestDb {

// The program's settings file in a folder of the test's own: XDG_CONFIG_HOME, as the demo sets
// it; on Windows, where the user's folder comes from the system, the program's override.
inline void useConfigFolder(const QString &folder)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder));
#ifdef Q_OS_WIN
    SettingsFile::setConfigFolder(folder);
#endif
}

inline void writeSettingsFile(const Params &params)
{
    SettingsFile f = SettingsFile::standard();
    const QString s = QStringLiteral("setting2");
    f.writeString(s, QStringLiteral("Server"), params.host);
    f.writeString(s, QStringLiteral("Username"), params.user);
    f.writeString(s, QStringLiteral("Password"), params.password);
    f.writeString(s, QStringLiteral("Database"), params.database);
    f.writeString(s, QStringLiteral("Port"), QString::number(params.port));
    f.writeString(s, QStringLiteral("HIS"), QStringLiteral("VPN"));
}

} // namespace TestDb
