/*
 * Runs the sign-in dialog, from connecting to the database to announcing the member's rights. Each
 * showing, and each sign-in attempt, first connects through a briefly shown settings window.
 * signIn() then reads the rows for the typed name, verifies the password against their stored
 * values and counts the matches; that count decides the rights sent with signedIn(). Two flags,
 * m_signedIn and m_closing, must be set before the dialog is ended, because closeEvent() ignores a
 * close without one of them.
 */
#include "LoginU.h"
#include "SignInStatements.h"

#include "data/Connect2U.h"
#include "data/PasswordHash.h"
#include "data/SignedInUser.h"
#include "platform/db/Connection.h"
#include "platform/db/Tis620.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowPlacement.h"

#include <QCloseEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLinearGradient>
#include <memory>

TLoginFrm *LoginFrm = nullptr;

TLoginFrm::TLoginFrm(QWidget *owner, Connection *connection)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_connection(connection), MyQuery(connection)
{
    ui.setupUi(this);
    // The body's gradient goes through the palette: a style sheet there would hide the password
    // box's own "*" rule.
    QLinearGradient body(0, 0, 0, 1);
    body.setCoordinateMode(QGradient::ObjectMode);
    body.setColorAt(0, QColor(0xf3, 0xf7, 0xfc));
    body.setColorAt(1, QColor(0xd9, 0xe6, 0xf6));
    QPalette pal = ui.body->palette();
    pal.setBrush(QPalette::Window, body);
    ui.body->setPalette(pal);
    // Hidden but still connected, so its slot can be reached by a programmatic click or call.
    ui.cxButton4->setVisible(false);
    connect(ui.cxButton1, &QPushButton::clicked, this, &TLoginFrm::cxButton1Click);
    connect(ui.cxButton2, &QPushButton::clicked, this, &TLoginFrm::cxButton2Click);
    connect(ui.cxButton3, &QPushButton::clicked, this, &TLoginFrm::cxButton3Click);
    connect(ui.cxButton4, &QPushButton::clicked, this, &TLoginFrm::cxButton4Click);
    // The filters let Enter move from the name to the password, and from there press the sign-in
    // button.
    ui.txtUsername->installEventFilter(this);
    ui.txtPassword->installEventFilter(this);
    MyQuery.setObjectName(QStringLiteral("MyQuery"));
    LoginFrm = this;
}

TLoginFrm::~TLoginFrm()
{
    // A later window may have taken over the global pointer; then it is left alone.
    if (LoginFrm == this)
        LoginFrm = nullptr;
}

QString TLoginFrm::refusalText()
{
    return QStringLiteral("Username หรือ Password ไม่ถูกต้อง !!!  กรุณาติดต่อ  ผู้พัฒนาระบบ โทร. 099 000 1234");
}

void TLoginFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window, and
    // must not connect again.
    if (!event->spontaneous())
        FormShow();
}

void TLoginFrm::FormShow()
{
    // The name field gets the focus only when connecting raised no error.
    if (guarded(this, [this] { autoConnect(); }))
        ui.txtUsername->setFocus();
}

// Only signing in and "ปิดโปรแกรม" end the window: no close button, no Escape.
void TLoginFrm::closeEvent(QCloseEvent *event)
{
    if (m_closing || m_signedIn)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

// QDialog sends Escape here, so the empty body disables it. Code that really ends the window calls
// done() or accept() instead.
void TLoginFrm::reject() {}

void TLoginFrm::setConnectionCaption(const QString &caption) { ui.cxButton1->setText(caption); }

void TLoginFrm::autoConnect()
{
    std::unique_ptr<TConnect2Frm> settings(
        new TConnect2Frm(this, m_connection, [this](const QString &c) { setConnectionCaption(c); }));
    // Shown without a nested event loop, so connectDb() runs straight away. If it throws, close()
    // is skipped, but the unique_ptr still destroys the window as the error travels to the caller.
    settings->show();
    settings->connectDb();
    settings->close();
}

void TLoginFrm::cxButton4Click()
{
    guarded(this, [this] { autoConnect(); });
}

void TLoginFrm::cxButton1Click()
{
    guarded(this, [this] {
        std::unique_ptr<TConnect2Frm> settings(
            new TConnect2Frm(this, m_connection, [this](const QString &c) { setConnectionCaption(c); }));
        settings->exec();
    });
}

void TLoginFrm::cxButton2Click()
{
    // Set first, so that a close event arriving from here on is accepted.
    m_closing = true;
    QDialog::done(QDialog::Rejected);
}

void TLoginFrm::cxButton3Click()
{
    guarded(this, [this] { signIn(); });
}

void TLoginFrm::signIn()
{
    // The connection follows the settings file before every attempt. When it still is not open
    // (after an error too), the member gets the settings window to correct it.
    const bool connected = guarded(this, [this] { autoConnect(); });
    // Checked before the result of autoConnect(), so a closed connection leads to the settings
    // window whether or not an error was raised. The attempt ends there; the member must press
    // sign-in again afterwards.
    if (!m_connection->isOpen()) {
        cxButton1Click();
        return;
    }
    // The connection is open but the automatic connect failed, so the attempt stops without
    // reading any member.
    if (!connected)
        return;

    const QString username = ui.txtUsername->text();
    const QString password = ui.txtPassword->text();
    // n counts matching rows, not members; firstRow stays -1 until the first match.
    int n = 0;
    int firstRow = -1;
    // A name TIS-620 cannot hold belongs to no member.
    if (Tis620::firstUnencodable(username) < 0) {
        BusyCursor busy;
        MyQuery.close();
        MyQuery.setSql(SignInStatements::members());
        MyQuery.setParam(QStringLiteral("username"), username);
        MyQuery.open();
        QHash<QString, bool> verified; // one verification per stored value, not per joined row
        for (int row = 0; row < MyQuery.recordCount(); ++row) {
            MyQuery.setCurrentRow(row);
            const QVariant stored = MyQuery.value(QStringLiteral("password"));
            // A row without a stored password can match nothing, not even an empty typed one.
            if (stored.isNull())
                continue;
            const QString s = stored.toString();
            auto it = verified.find(s);
            if (it == verified.end())
                it = verified.insert(s, PasswordHash::verify(password, s));
            if (!it.value())
                continue;
            // Five joined rows with one matching stored value cost one verification but give n =
            // 5, which forRoleRowCount() turns into complaints without registries; nine give both.
            // Two such members with five rows each give 10, hence neither.
            ++n;
            if (firstRow < 0)
                firstRow = row;
        }
    }
    // An unknown name, an unencodable one and a wrong password all end here with the same text.
    if (n == 0) {
        Messages::information(this, refusalText());
        return;
    }

    // The loop left the query on its last row, which may belong to another member or not match at
    // all.
    MyQuery.setCurrentRow(firstRow);
    SignedInUser user;
    user.cid = MyQuery.value(QStringLiteral("user_cid")).toString();
    user.fullName = MyQuery.value(QStringLiteral("user_fullname")).toString();
    user.role = MyQuery.value(QStringLiteral("user_chk")).toString();
    user.workGroup = MyQuery.value(QStringLiteral("org_sub_id")).toString();
    user.mId = MyQuery.value(QStringLiteral("m_id")).toString();
    // Stored before the signal below, so its receivers can already read who signed in.
    SignedInUser::set(user);

    m_signedIn = true;
    accept();
    emit signedIn(RibbonRights::forRoleRowCount(n));
}

bool TLoginFrm::txtUsernameKeyDown(int key)
{
    // Return and the keypad's Enter are separate key codes. Returning true consumes the key, so
    // the dialog does not also press its default button.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    ui.txtPassword->setFocus();
    return true;
}

bool TLoginFrm::txtPasswordKeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    ui.cxButton3->click();
    return true;
}

bool TLoginFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == ui.txtUsername && txtUsernameKeyDown(key))
            return true;
        if (watched == ui.txtPassword && txtPasswordKeyDown(key))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TLoginFrm::setVisible(bool visible)
{
    // Positioned while still hidden, so the window does not appear elsewhere first. WA_Moved marks
    // a widget that already has a position, which is then kept.
    if (visible && !isVisible() && !testAttribute(Qt::WA_Moved))
        centreOnScreen(this);
    QDialog::setVisible(visible);
}
