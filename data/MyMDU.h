#pragma once
// The data module: the one connection `slip` that every window's queries use, with the settings
// built into the program (server, account and password come from the build, see BuildDefaults).

#include <QObject>

class Connection;

class TDataModule1 : public QObject {
    Q_OBJECT
public:
    explicit TDataModule1(QObject *parent = nullptr);
    ~TDataModule1() override;

    // Opens slip with the built-in settings (start-up); throws DbError.
    void openAtStart();

    Connection *const slip;
};

extern TDataModule1 *DataModule1;
