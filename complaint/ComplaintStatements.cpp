#include "ComplaintStatements.h"

namespace ComplaintStatements {

QString typeList() { return QStringLiteral("SELECT * FROM type_org"); }
QString problemList() { return QStringLiteral("SELECT * FROM call_status"); }
QString actionList() { return QStringLiteral("select * from in_action"); }

QString officerList()
{
    return QStringLiteral("select * \n"
                          "from user_regist \n"
                          "WHERE mm_id=%1")
        .arg(kProcessingOnly);
}

// The district filter compares with the number 00, as the register has always been read.
QString provinceList()
{
    return QStringLiteral("SELECT * FROM show_address\n"
                          "WHERE amppart='00'  \n"
                          "and tmbpart='00'");
}

QString districtList()
{
    return QStringLiteral("SELECT * FROM thaiaddress\n"
                          "where chwpart=:chw_id\n"
                          "AND amppart<>00\n"
                          "AND tmbpart=00");
}

// No condition on tmbpart: the district's own row (00) is among the sub-districts.
QString subDistrictList()
{
    return QStringLiteral("SELECT * FROM thaiaddress\n"
                          "WHERE chwpart=:chw_id\n"
                          "AND amppart=:amp_id");
}

} // namespace ComplaintStatements
