/*
 * Fixed SQL texts, plus a helper that turns typed text into the :pattern value of memberSearch().
 * A call returns the same text each time, so a window can compare it with a query's current SQL.
 */
#include "RegistryStatements.h"

namespace RegistryStatements {

QString organisations() { return QStringLiteral("select * from organize_list"); }

QString workGroups() { return QStringLiteral("select * from organize_sub_list where org_id = :org_id"); }

QString members() { return QStringLiteral("select * from user_regist"); }

QString memberSearch()
{
    return QStringLiteral("select * from user_regist"
                          " WHERE (user_fullname LIKE :pattern"
                          " OR user_cid LIKE :pattern"
                          " OR email LIKE :pattern)");
}

// "som" becomes "%som%"; empty text gives "%%", which matches every non-NULL value.
QString memberSearchPattern(const QString &typed) { return QLatin1Char('%') + typed + QLatin1Char('%'); }

QString workGroupsByOrganisationName()
{
    // IN accepts several organisations with the same name and lists the work groups of them all.
    return QStringLiteral("select * from organize_sub_list"
                          " WHERE org_id in (SELECT org_id FROM organize_list"
                          " WHERE org_full_name = :org_full_name)");
}

QString positions() { return QStringLiteral("SELECT * FROM position_list"); }

QString rightsLevels() { return QStringLiteral("select * from mn_items where m_status='Y'"); }

} // namespace RegistryStatements
