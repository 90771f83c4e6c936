#pragma once
// Points the program's settings file (connect_p.ini, under XDG_CONFIG_HOME) at a test database,
// as the demo points it at its own: the file the sign-in reads when it connects by itself.

#include "data/SettingsFile.h"
#include "tests/support/TestDb.h"

namespace TestDb {

inline void writeSettingsFile(const Params &params)
{
    SettingsFile f(SettingsFile::defaultPath());
    const QString s = QStringLiteral("setting2");
    f.writeString(s, QStringLiteral("Server"), params.host);
    f.writeString(s, QStringLiteral("Username"), params.user);
    f.writeString(s, QStringLiteral("Password"), params.password);
    f.writeString(s, QStringLiteral("Database"), params.database);
    f.writeString(s, QStringLiteral("Port"), QString::number(params.port));
    f.writeString(s, QStringLiteral("HIS"), QStringLiteral("VPN"));
}

} // namespace TestDb
