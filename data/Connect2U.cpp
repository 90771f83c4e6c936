/*
 * Fills a dialog from the settings file, applies the edited values to a connection it is given,
 * opens it and saves the values after success. The constructor loads the fields through
 * FormCreate(); the button runs connectDb() inside an error guard. The TLS values take a separate
 * path: they are read at creation, have no field in the dialog and are checked at connect time.
 */
#include "Connect2U.h"

#include "data/BuildDefaults.h"
#include "data/SettingsFile.h"
#include "platform/db/Connection.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowPlacement.h"

#include <QDir>

#include <stdexcept>

TConnect2Frm *Connect2Frm = nullptr;

namespace {
const QString kSection = QStringLiteral("setting2");
const QString kTlsSection = QStringLiteral("tls");

// Built on first use and shared by defaults() and setDefaults(); a replacement affects only
// windows created afterwards, since FormCreate() copies the values into the fields.
ConnectSettings &currentDefaults()
{
    static ConnectSettings values = ConnectSettings::builtInDefaults();
    return values;
}
} // namespace

ConnectSettings ConnectSettings::builtInDefaults()
{
    return {QString::fromUtf8(VELMORA_SETTINGS_SERVER_TEXT), QString::fromUtf8(VELMORA_SETTINGS_USER_TEXT),
            QString::fromUtf8(VELMORA_SETTINGS_PASSWORD_TEXT), QStringLiteral("person"), QStringLiteral("3306"),
            QStringLiteral("VPN")};
}

const ConnectSettings &ConnectSettings::defaults() { return currentDefaults(); }
void ConnectSettings::setDefaults(const ConnectSettings &values) { currentDefaults() = values; }

TConnect2Frm::TConnect2Frm(QWidget *owner, Connection *connection, CaptionSetter setConnectionCaption)
    : QDialog(owner), m_connection(connection), m_setCaption(std::move(setConnectionCaption))
{
    ui.setupUi(this);
    connect(ui.cxButton1, &QPushButton::clicked, this, &TConnect2Frm::cxButton1Click);
    Connect2Frm = this;
    FormCreate();
}

TConnect2Frm::~TConnect2Frm()
{
    // A newer window may have taken over the global pointer, so only the window it still points to
    // clears it.
    if (Connect2Frm == this)
        Connect2Frm = nullptr;
}

void TConnect2Frm::FormCreate()
{
    path_ini = SettingsFile::defaultPath();
    ControlStore1 = std::make_unique<SettingsFile>(path_ini, SettingsFile::legacyPath());
    const ConnectSettings &d = ConnectSettings::defaults();
    ui.host1->setText(ControlStore1->readString(kSection, QStringLiteral("Server"), d.server));
    ui.user1->setText(ControlStore1->readString(kSection, QStringLiteral("Username"), d.username));
    ui.pass1->setText(ControlStore1->readString(kSection, QStringLiteral("Password"), d.password));
    ui.db1->setText(ControlStore1->readString(kSection, QStringLiteral("Database"), d.database));
    ui.port1->setText(ControlStore1->readString(kSection, QStringLiteral("Port"), d.port));
    ui.txtHIS->setEditText(ControlStore1->readString(kSection, QStringLiteral("HIS"), d.his));
    m_tlsMode = ControlStore1->readString(kTlsSection, QStringLiteral("Mode"), QString());
    m_tlsCa = ControlStore1->readString(kTlsSection, QStringLiteral("CA"), QString());
    // Reported after the fields are filled, because an unreadable file still leaves usable
    // defaults in them.
    if (!ControlStore1->loadProblem().isEmpty())
        Messages::error(this, ControlStore1->loadProblem());
}

void TConnect2Frm::setCaption(const QString &caption)
{
    // Calling an empty std::function would throw, so a window made without a callback skips the
    // caption.
    if (m_setCaption)
        m_setCaption(caption);
}

void TConnect2Frm::cxButton1Click()
{
    // connectDb() reports failure by throwing, and an exception must not escape from a slot into
    // Qt's event loop.
    guarded(this, [this] { connectDb(); });
}

void TConnect2Frm::connectDb()
{
    BusyCursor busy;
    m_connection->setServer(ui.host1->text());
    m_connection->setDatabase(ui.db1->text());
    m_connection->setUsername(ui.user1->text());
    m_connection->setPassword(ui.pass1->text());
    bool ok = false;
    // Text such as "33a6" or an empty field clears ok, and the throw below stops the attempt
    // before open().
    const int port = ui.port1->text().toInt(&ok, 10);
    if (!ok)
        throw std::invalid_argument(
            QStringLiteral("'%1' is not a valid integer value").arg(ui.port1->text()).toStdString());
    m_connection->setPort(port);
    m_connection->setSilenceSeconds(ControlStore1->silenceSeconds());
    TlsMode tlsMode = TlsMode::Preferred;
    // An unknown mode stops here instead of connecting under the Preferred start value. The
    // message names the file actually read, which may be the legacy one.
    if (!Tls::parseMode(m_tlsMode, &tlsMode))
        throw std::invalid_argument(QStringLiteral("ค่า Mode ในหมวด [tls] ของไฟล์ตั้งค่า %1 ต้องเป็น preferred, required"
                                                   " หรือ verify แต่พบ \"%2\" จึงยังไม่ได้เชื่อมต่อ")
                                        .arg(QDir::toNativeSeparators(ControlStore1->readPath()), m_tlsMode)
                                        .toStdString());
    m_connection->setTlsMode(tlsMode);
    m_connection->setTlsCa(m_tlsCa);
    // A label only: it goes into the caption ("VPN" gives "VPN.connect") and the file, not into
    // the connection.
    const QString his = ui.txtHIS->currentText();

    m_connection->open();
    // Covers an open() that returns without throwing yet leaves the connection closed; the dialog
    // stays up and the file is not touched.
    if (!m_connection->isOpen()) {
        Messages::information(this, QStringLiteral("Connect False"));
        setCaption(QStringLiteral("Not connect!!"));
        return;
    }
    setCaption(his + QStringLiteral(".connect"));

    // Each writeString() reloads and saves the whole file, so other sections are kept. A failed
    // write throws, and accept() is then not reached although the connection is already open.
    SettingsFile file(path_ini, SettingsFile::legacyPath());
    file.writeString(kSection, QStringLiteral("Server"), ui.host1->text());
    file.writeString(kSection, QStringLiteral("Username"), ui.user1->text());
    file.writeString(kSection, QStringLiteral("Password"), ui.pass1->text());
    file.writeString(kSection, QStringLiteral("Database"), ui.db1->text());
    file.writeString(kSection, QStringLiteral("Port"), ui.port1->text());
    file.writeString(kSection, QStringLiteral("HIS"), his);
    accept();
}

void TConnect2Frm::setVisible(bool visible)
{
    // Centres only when going from hidden to shown and not yet positioned. It must precede the
    // base call, since QDialog would otherwise place itself over its owner.
    if (visible && !isVisible() && !testAttribute(Qt::WA_Moved))
        centreOnScreen(this);
    QDialog::setVisible(visible);
}
