#pragma once
// The province, district and sub-district lists of an incident area, and the two refilters that
// keep them narrowed to the values held in a handling record. The intake window lets the officer
// choose them; the processing window shows them read-only.
//
// The three combos are bound to chw_code, amp_code and tmb_code of the owner's record query.
// Every change of a held value refilters, whether the officer chose it or a loaded or new record
// brought it, so a combo always has the row it needs to show the name of a stored code.

#include <QObject>

#include "platform/db/Query.h"

class Connection;
class DataBinder;
class LookupCombo;

class AddressCascade : public QObject {
    Q_OBJECT
public:
    // Binds the combos through `binder` (in province, district, sub-district order, so that a
    // loaded record refilters districts before sub-districts).
    AddressCascade(Connection *connection, DataBinder *binder, LookupCombo *txtCHW, LookupCombo *txtAMP,
                   LookupCombo *txtTMB, QObject *parent = nullptr);

    // Processing shows the area and never lets it be chosen.
    void setChoosable(bool choosable);

    // Reads the three lists, provinces first; the district and sub-district lists use the
    // parameters of the last refilter (empty strings before any).
    void openLists();

    Query ChwQr;
    Query AmpQr;
    Query TmbQr;

public slots:
    // A combo's every change of value, by the officer or by a record, refilters.
    void txtCHWPropertiesEditValueChanged() { refilterDistricts(); }
    void txtAMPPropertiesEditValueChanged() { refilterSubDistricts(); }

private:
    void refilterDistricts();
    void refilterSubDistricts();
    static QString codeText(const LookupCombo *combo);

    LookupCombo *m_chw;
    LookupCombo *m_amp;
    LookupCombo *m_tmb;
};
