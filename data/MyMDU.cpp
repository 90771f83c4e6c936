/*
 * Creates the shared connection and loads it with the built-in settings, taking only the silence
 * limit from the settings file. Construction does not connect; openAtStart() does, and its errors
 * reach the caller.
 */
#include "MyMDU.h"

#include "data/BuildDefaults.h"
#include "data/SettingsFile.h"
#include "platform/db/Connection.h"

TDataModule1 *DataModule1 = nullptr;

TDataModule1::TDataModule1(QObject *parent) : QObject(parent), slip(new Connection(this))
{
    slip->setObjectName(QStringLiteral("slip"));
    slip->setServer(QString::fromUtf8(VELMORA_DEFAULT_SERVER_TEXT));
    slip->setPort(3306);
    slip->setDatabase(QStringLiteral("velmora_db"));
    slip->setUsername(QString::fromUtf8(VELMORA_DEFAULT_USER_TEXT));
    slip->setPassword(QString::fromUtf8(VELMORA_DEFAULT_PASSWORD_TEXT));
    slip->setConnectTimeout(60);
    slip->setSilenceSeconds(SettingsFile::standard().silenceSeconds());
    DataModule1 = this;
}

TDataModule1::~TDataModule1()
{
    // Leaves the global pointer alone if a later module has replaced this one.
    if (DataModule1 == this)
        DataModule1 = nullptr;
}

void TDataModule1::openAtStart() { slip->open(); }
