#pragma once
// The program's window icon: the installed theme icon, else the drawn pictures built into the
// program (a build run from its folder has no installed theme icon).

#include <QIcon>
#include <QString>

inline QIcon applicationIcon()
{
    QIcon fallback;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        fallback.addFile(QStringLiteral(":/app/icons/velmoraapp-%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("velmoraapp"), fallback);
}
