#pragma once
// The complaint as filed and its handling record share their editors' names in the intake and the
// processing windows; both bind them here so the two windows never show different fields.

#include "platform/widgets/DataBinder.h"

#include <QString>

// Names for assistive tools and the officer's name in bold, as both windows show them.
template <class Form>
void setUpComplaintEditors(Form &ui)
{
    ui.txtAdmin->setStyleSheet(QStringLiteral("font-weight: bold; color: #1f3f77;"));
    ui.txtSearch->setAccessibleName(QStringLiteral("ค้นหา"));
    ui.cxGrid1DBTableView1->setAccessibleName(ui.cxGroupBox1->title());
    ui.txtID2->setAccessibleName(QStringLiteral("รหัส"));
}

// The filed complaint, from the list's current row, and the lookups of the record's choices.
template <class Form>
DataBinder *bindComplaintFields(Query *list, Form &ui, QObject *owner)
{
    auto *b = new DataBinder(list, owner);
    b->bind(ui.txtCid, QStringLiteral("cid"));
    b->bind(ui.txtFullName, QStringLiteral("full_name"));
    b->bind(ui.txtAge, QStringLiteral("age"));
    b->bind(ui.txtSex, QStringLiteral("sex_name"));
    b->bind(ui.txtOccupation, QStringLiteral("occupation_name"));
    b->bind(ui.txtTelephone, QStringLiteral("telephone"));
    b->bind(ui.txtNumb, QStringLiteral("numb"));
    b->bind(ui.txtMoo, QStringLiteral("moo"));
    b->bind(ui.txtTmbName, QStringLiteral("tmb"));
    b->bind(ui.txtAmpName, QStringLiteral("amp"));
    b->bind(ui.txtChwName, QStringLiteral("chw"));
    b->bind(ui.txtMemoName, QStringLiteral("memo_name"));
    b->bind(ui.txtMemoList, QStringLiteral("memo_list_user"));
    b->bind(ui.txtTypeName, QStringLiteral("type_org_name"));
    b->bind(ui.txtCallName, QStringLiteral("call_status_name"));
    b->bind(ui.txtID1, QStringLiteral("id"));
    b->bind(ui.cxDBTextEdit9, QStringLiteral("memo_name"));
    return b;
}

// The first fields of the handling record, as intake wrote them.
template <class Form>
DataBinder *bindRecordFields(Query *record, Form &ui, QObject *owner)
{
    auto *b = new DataBinder(record, owner);
    b->bind(ui.txtID2, QStringLiteral("id"));
    b->bind(ui.txtDate2, QStringLiteral("chkdate"));
    b->bind(ui.txtTime2, QStringLiteral("chktime"));
    b->bind(ui.txtChk_Admin, QStringLiteral("chk_admin"));
    b->bind(ui.txtTtype, QStringLiteral("type_org_id"));
    b->bind(ui.txtPtype, QStringLiteral("call_status_id"));
    return b;
}
