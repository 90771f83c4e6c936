#pragma once
// The settings window: the connection values of the settings file, and the connect action that
// applies them to a connection, opens it and, once it is open, writes them back to the file.
// It tells the outcome through a callback that sets the caption of the sign-in window's
// connection button, so it knows nothing of that window.

#include "ui_Connect2U.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class Connection;
class SettingsFile;

// The six values of section [setting2].
struct ConnectSettings {
    QString server;
    QString username;
    QString password;
    QString database;
    QString port;
    QString his;

    // The values used for a missing file or key: the build's server, account and password,
    // database "person", port "3306", HIS "VPN".
    static ConnectSettings builtInDefaults();
    // The defaults in force; a test points them at its own server.
    static const ConnectSettings &defaults();
    static void setDefaults(const ConnectSettings &values);
};

class TConnect2Frm : public QDialog {
    Q_OBJECT
public:
    using CaptionSetter = std::function<void(const QString &)>;
    TConnect2Frm(QWidget *owner, Connection *connection, CaptionSetter setConnectionCaption);
    ~TConnect2Frm() override;

    // The connect action; errors (connection, port conversion, file) are thrown to the caller.
    void connectDb();
    // Centred on the screen, not over the owner.
    void setVisible(bool visible) override;

public slots:
    // "เชื่อมฐานข้อมูล": the connect action under the standard error report.
    void cxButton1Click();

private:
    void FormCreate();
    void setCaption(const QString &caption);

    Ui::TConnect2Frm ui;
    Connection *m_connection;
    CaptionSetter m_setCaption;
    QString path_ini;
    std::unique_ptr<SettingsFile> ControlStore1;
    // Section [tls] of the settings file (Mode, CA): the site's choice, kept out of setting2 so
    // other programs reading that section are untouched; read here, never written.
    QString m_tlsMode;
    QString m_tlsCa;
};

extern TConnect2Frm *Connect2Frm;
