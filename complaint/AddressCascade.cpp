/*
 * Fills three combos from three queries and reruns the dependent list when the combo above it
 * changes: the province drives the districts, the district drives the sub-districts. The
 * constructor sets the SQL and first parameters, attaches the lists, connects the signals and
 * binds the record fields last. The refilters read the codes from the combos at that moment, so no
 * copy of a code is kept here.
 */
#include "AddressCascade.h"
#include "ComplaintStatements.h"

#include "platform/ui/ErrorGuard.h"
#include "platform/widgets/DataBinder.h"
#include "platform/widgets/LookupCombo.h"

AddressCascade::AddressCascade(Connection *connection, DataBinder *binder, LookupCombo *txtCHW, LookupCombo *txtAMP,
                               LookupCombo *txtTMB, QObject *parent)
    : QObject(parent), ChwQr(connection), AmpQr(connection), TmbQr(connection), m_chw(txtCHW), m_amp(txtAMP),
      m_tmb(txtTMB)
{
    ChwQr.setSql(ComplaintStatements::provinceList());
    AmpQr.setSql(ComplaintStatements::districtList());
    TmbQr.setSql(ComplaintStatements::subDistrictList());
    // Each placeholder gets a value here, since openLists() may run before any combo has changed.
    AmpQr.setParam(QStringLiteral("chw_id"), QString(""));
    TmbQr.setParam(QStringLiteral("chw_id"), QString(""));
    TmbQr.setParam(QStringLiteral("amp_id"), QString(""));

    m_chw->setListSource(&ChwQr, QStringLiteral("chwpart"), QStringLiteral("name"));
    m_amp->setListSource(&AmpQr, QStringLiteral("amppart"), QStringLiteral("name"));
    m_tmb->setListSource(&TmbQr, QStringLiteral("tmbpart"), QStringLiteral("name"));

    // Connected before binding, so the first values a record brings refilter too. A combo has one
    // signal for every change of its value, so each refilter runs once per change.
    connect(m_chw, &LookupCombo::valueChanged, this, [this] {
        guarded(m_chw, [this] { txtCHWPropertiesEditValueChanged(); });
    });
    connect(m_amp, &LookupCombo::valueChanged, this, [this] {
        guarded(m_amp, [this] { txtAMPPropertiesEditValueChanged(); });
    });

    binder->bind(m_chw, QStringLiteral("chw_code"));
    binder->bind(m_amp, QStringLiteral("amp_code"));
    binder->bind(m_tmb, QStringLiteral("tmb_code"));
}

void AddressCascade::setChoosable(bool choosable)
{
    m_chw->setEnabled(choosable);
    m_amp->setEnabled(choosable);
    m_tmb->setEnabled(choosable);
}

void AddressCascade::openLists()
{
    ChwQr.reopen();
    AmpQr.reopen();
    TmbQr.reopen();
}

// Gives a combo without a value as QString(""), which is empty but not null, unlike a default
// QString.
QString AddressCascade::codeText(const LookupCombo *combo)
{
    const QVariant v = combo->value();
    return v.isNull() ? QString("") : v.toString();
}

void AddressCascade::refilterDistricts()
{
    AmpQr.close();
    AmpQr.setParam(QStringLiteral("chw_id"), codeText(m_chw));
    AmpQr.open();
}

// Both codes are sent because the statement matches a district within its province: with 50 and 01
// held, it lists the rows of district 01 in province 50.
void AddressCascade::refilterSubDistricts()
{
    TmbQr.close();
    TmbQr.setParam(QStringLiteral("chw_id"), codeText(m_chw));
    TmbQr.setParam(QStringLiteral("amp_id"), codeText(m_amp));
    TmbQr.open();
}
