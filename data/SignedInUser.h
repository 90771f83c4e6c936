#pragma once
// The signed-in member: the five texts that sign-in takes from the member's row (a NULL column
// gives an empty text). Written once by the sign-in window; the main window shows them in its
// status bar, and the intake and processing windows read the citizen number and the name.

#include <QString>

struct SignedInUser {
    QString cid;        // user_cid
    QString fullName;   // user_fullname
    QString role;       // user_chk: admin, staff or user
    QString workGroup;  // org_sub_id
    QString mId;        // m_id

    static const SignedInUser &current();
    static void set(const SignedInUser &user);
};
