#include "RegistU.h"
#include "RegistryStatements.h"

#include "data/MyMDU.h"
#include "data/PasswordHash.h"

#include "platform/ui/BusyCursor.h"
#include "platform/ui/ErrorGuard.h"
#include "platform/widgets/DataBinder.h"
#include "platform/widgets/ReadStatus.h"

#include <QHeaderView>

TRegistFrm *RegistFrm = nullptr;

// The icons live in this static library; its resources must be registered by hand.
static void initResources() { Q_INIT_RESOURCE(registries); }

namespace {
// Shown in an empty password field when a password is stored; the stored value never shows.
const QString kPasswordStoredHint = QStringLiteral("••••••");

QIcon icon(const QString &name)
{
    QIcon i;
    i.addFile(QStringLiteral(":/registries/icons/%1_16.png").arg(name), QSize(16, 16));
    i.addFile(QStringLiteral(":/registries/icons/%1.png").arg(name), QSize(32, 32));
    return i;
}
} // namespace

TRegistFrm::TRegistFrm(QWidget *parent) : TRegistFrm(DataModule1->slip, parent) {}

TRegistFrm::TRegistFrm(Connection *connection, QWidget *parent)
    : QDialog(parent), UserQr(connection), OrgQr(connection), SubQr(connection), TypeQr(connection), MnQr(connection)
{
    initResources();
    ui.setupUi(this);

    QPalette search = ui.txtSearch->palette();
    search.setColor(QPalette::Text, Qt::red);
    search.setColor(QPalette::PlaceholderText, Qt::gray);
    ui.txtSearch->setPalette(search);

    UserQr.setSql(RegistryStatements::members());
    OrgQr.setSql(RegistryStatements::organisations());
    SubQr.setSql(RegistryStatements::workGroupsByOrganisationName());
    TypeQr.setSql(RegistryStatements::positions());
    MnQr.setSql(RegistryStatements::rightsLevels());
    UserQr.setBeforePost([this](Query &q) { hashTypedPassword(q); });

    const QIcon casual = icon(QStringLiteral("member_casual"));
    const QIcon suit = icon(QStringLiteral("member_suit"));
    ui.cxGrid1DBTableView1->setDataSet(
        &UserQr, {GridColumn::text(QStringLiteral("user_fullname"), QStringLiteral("ชื่อ - สกุล")),
                  GridColumn::icon(QStringLiteral("user_chk"), QStringLiteral("ประเภท"),
                                   {{QStringLiteral("user"), casual}, {QStringLiteral("staff"), suit}, {QStringLiteral("admin"), suit}}),
                  GridColumn::icon(QStringLiteral("user_status"), QStringLiteral("สถานะ"),
                                   {{QStringLiteral("N"), icon(QStringLiteral("status_no"))},
                                    {QStringLiteral("Y"), icon(QStringLiteral("status_yes"))}})});
    QHeaderView *header = ui.cxGrid1DBTableView1->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    // The icon columns are as wide as their captions.
    for (int col : {1, 2}) {
        header->setSectionResizeMode(col, QHeaderView::Fixed);
        header->resizeSection(col, header->fontMetrics().horizontalAdvance(
                                       ui.cxGrid1DBTableView1->model()->headerData(col, Qt::Horizontal).toString()) + 18);
    }
    ui.cxGrid1DBTableView1->setIconSize(QSize(16, 16));

    ui.cxDBLookupComboBox1->setListSource(&OrgQr, QStringLiteral("org_id"), QStringLiteral("org_full_name"));
    ui.cxDBLookupComboBox2->setListSource(&SubQr, QStringLiteral("org_sub_id"), QStringLiteral("org_sub_full_name"));
    ui.cxDBLookupComboBox3->setListSource(&TypeQr, QStringLiteral("position_id"), QStringLiteral("position_name"));
    ui.cxDBLookupComboBox4->setListSource(&MnQr, QStringLiteral("mm_id"), QStringLiteral("m_fullname"));
    ui.cxDBTextEdit7->setEchoMode(QLineEdit::Password);
    // The telephone shares its row with the role word: keep a whole number in view.
    ui.cxDBTextEdit5->setMinimumWidth(ui.cxDBTextEdit5->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 16);
    ui.leftColumn->setColumnStretch(1, 1);

    UserDS = new DataBinder(&UserQr, this);
    UserDS->bind(ui.cxDBLookupComboBox1, QStringLiteral("org_id"));
    UserDS->bind(ui.cxDBLookupComboBox2, QStringLiteral("org_sub_id"));
    UserDS->bind(ui.cxDBTextEdit1, QStringLiteral("user_cid"));
    UserDS->bind(ui.cxDBTextEdit2, QStringLiteral("user_fullname"));
    UserDS->bind(ui.cxDBTextEdit3, QStringLiteral("position_name"));
    UserDS->bind(ui.cxDBLookupComboBox3, QStringLiteral("position_type"));
    UserDS->bind(ui.cxDBTextEdit4, QStringLiteral("email"));
    UserDS->bind(ui.cxDBTextEdit5, QStringLiteral("telephone"));
    UserDS->bind(ui.cxDBComboBox1, QStringLiteral("user_chk"));
    UserDS->bind(ui.cxDBImage1, QStringLiteral("user_img"));
    UserDS->bind(ui.cxDBComboBox2, QStringLiteral("user_status"));
    UserDS->bind(ui.cxDBTextEdit6, QStringLiteral("username"));
    UserDS->bindCustom(ui.cxDBTextEdit7, QStringLiteral("password"), [this](const QVariant &v) { showPassword(v); });
    UserDS->bind(ui.cxDBLookupComboBox4, QStringLiteral("mm_id"));
    connect(ui.cxDBTextEdit7, &QLineEdit::textEdited, this, &TRegistFrm::passwordTyped);

    // The work-group list follows the organisation name on display, whether a record brought
    // it or the user chose it, and also when the organisation list is read again.
    connect(ui.cxDBLookupComboBox1, &LookupCombo::valueChanged, this, &TRegistFrm::cxDBLookupComboBox1PropertiesChange);
    connect(&OrgQr, &Query::opened, this, &TRegistFrm::cxDBLookupComboBox1PropertiesChange);
    connect(&OrgQr, &Query::closed, this, &TRegistFrm::cxDBLookupComboBox1PropertiesChange);

    connect(ui.cxButton1, &QPushButton::clicked, this, &TRegistFrm::cxButton1Click);
    connect(ui.txtSearch, &QLineEdit::returnPressed, ui.cxButton1, &QPushButton::click);
    m_editing = new RegistryEditing({this, &UserQr, ui.cxGroupBox2, ui.cxDBLookupComboBox1, ui.cxDBLookupComboBox1, [this] { FormShow(); }});
    m_readStatus = addReadStatus(this, &UserQr, ui.cxGroupBox2, {ui.btnAdd, ui.btnEdit, ui.btnSave, ui.cxButton1});
    connect(ui.btnAdd, &QPushButton::clicked, this, &TRegistFrm::btnAddClick);
    connect(ui.btnEdit, &QPushButton::clicked, this, &TRegistFrm::btnEditClick);
    connect(ui.btnSave, &QPushButton::clicked, this, &TRegistFrm::btnSaveClick);
}

void TRegistFrm::FormShow()
{
    guarded(this, [this] {
        m_readStatus->read(&UserQr, ui.cxGrid1DBTableView1);
        OrgQr.reopen();
        m_subListFor.clear();
        SubQr.close();
        cxDBLookupComboBox1PropertiesChange();
        TypeQr.reopen();
        MnQr.reopen();
    });
}

void TRegistFrm::cxButton1Click()
{
    guarded(this, [this] {
        UserQr.checkBrowseMode(); // a changed member is written before the list is replaced
        // The same statement keeps its rows until the new ones come; another one starts empty.
        if (UserQr.sql() != RegistryStatements::memberSearch())
            UserQr.setSql(RegistryStatements::memberSearch());
        UserQr.setParam(QStringLiteral("pattern"), RegistryStatements::memberSearchPattern(ui.txtSearch->text()));
        m_readStatus->read(&UserQr, ui.cxGrid1DBTableView1);
    });
}

void TRegistFrm::cxDBLookupComboBox1PropertiesChange()
{
    guarded(this, [this] {
        const QString name = ui.cxDBLookupComboBox1->displayText();
        if (SubQr.isActive() && name == m_subListFor)
            return;
        m_subListFor = name;
        SubQr.close();
        SubQr.setSql(RegistryStatements::workGroupsByOrganisationName());
        // No organisation on display: no work groups (NULL matches no name).
        SubQr.setParam(QStringLiteral("org_full_name"), name.isEmpty() ? QVariant() : QVariant(name));
        SubQr.open();
    });
}

void TRegistFrm::btnAddClick() { m_editing->add(); }

void TRegistFrm::btnEditClick() { m_editing->edit(); }

void TRegistFrm::btnSaveClick() { m_editing->save(); }

void TRegistFrm::showPassword(const QVariant &stored)
{
    // While the user's typed password waits to be written it stays in the field.
    if (m_passwordTyped && UserQr.isEditing())
        return;
    m_passwordTyped = false;
    m_passwordPending = false;
    m_storedPassword = stored;
    ui.cxDBTextEdit7->clear();
    ui.cxDBTextEdit7->setPlaceholderText(stored.toString().isEmpty() ? QString() : kPasswordStoredHint);
}

void TRegistFrm::passwordTyped(const QString &text)
{
    // An emptied field means "keep the stored password", as an untouched one does.
    m_passwordTyped = !text.isEmpty();
    m_passwordPending = m_passwordTyped;
    UserDS->write(ui.cxDBTextEdit7, m_passwordTyped ? QVariant(text) : m_storedPassword);
}

void TRegistFrm::hashTypedPassword(Query &query)
{
    // Every write of the row, also the one a move to another member makes, stores the hash.
    const QString password = query.value(QStringLiteral("password")).toString();
    if (m_passwordPending) {
        query.setValue(QStringLiteral("password"), PasswordHash::hash(password));
        m_passwordPending = false;
    } else if (!password.isEmpty() && !PasswordHash::isHash(password)) {
        // A password kept as plain text by an older database is hashed the first time its
        // member is saved; it still signs in with the same password.
        query.setValue(QStringLiteral("password"), PasswordHash::hash(password));
    }
}
