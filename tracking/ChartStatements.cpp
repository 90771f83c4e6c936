/*
 * Looks up fixed captions, column names and SQL by chart number, and generates one further query
 * that ranks codes by collation. Nothing is executed or remembered here: the caller sends the text
 * and binds its placeholders, using dateText(), searchPattern() and rankParam() for the values and
 * names. The chart number passes check() before it is used as an index or a case.
 */
#include "ChartStatements.h"

#include <stdexcept>

namespace ChartStatements {

namespace {

// The date range, as every statement has it, with the two dates bound.
const QString kRange = QStringLiteral(":date1  "
                                      "               AND :date2    ");

// Throws for a number outside 1..5, which keeps `chart - 1` inside the five-entry tables and
// leaves chart 5 alone to reach the default case of statement().
void check(int chart)
{
    if (chart < 1 || chart > kCharts)
        throw std::out_of_range("chart number out of range");
}

} // namespace

QString title(int chart)
{
    check(chart);
    static const QString titles[kCharts] = {
        QStringLiteral("กราฟสรุปจำนวนเรื่องร้องเรียนแยกตามประเภทการร้องเรียน"),
        QStringLiteral("กราฟสรุปจำนวนเรื่องร้องเรียนแยกตามประเด็นปัญหา"),
        QStringLiteral("กราฟสรุปจำนวนเรื่องร้องเรียนแยกตามอาชีพผู้ร้องเรียน"),
        QStringLiteral("กราฟสรุปจำนวนเรื่องร้องเรียนแยกตามพื้นที่"),
        QStringLiteral("กราฟสรุปจำนวนเรื่องร้องเรียนแยกตามการรับเรื่องร้องเรียน")};
    return titles[chart - 1];
}

// Each name must match a column or alias selected by statement() for the same chart; chart 4's
// amp_name, for instance, exists only as the alias of s1.name.
QString labelColumn(int chart)
{
    check(chart);
    static const char *const columns[kCharts] = {"type_org_name", "call_status_name", "occupation_name", "amp_name",
                                                 "complaint_status_name"};
    return QString::fromLatin1(columns[chart - 1]);
}

QString statement(int chart)
{
    check(chart);
    switch (chart) {
    case 1:
        // BETWEEN includes both end dates. A NULL complaint_status_id fails `<> 4` as well, so
        // such complaints are not counted.
        return QStringLiteral("SELECT type_org_id,type_org_name,COUNT(id) as total FROM show_check_all WHERE date_key BETWEEN ")
               + kRange + QStringLiteral(" AND complaint_status_id <> 4 ") + QStringLiteral("GROUP BY type_org_id  ")
               + QStringLiteral("ORDER BY type_org_id ASC");
    case 2:
        return QStringLiteral("SELECT call_status_id,call_status_name,COUNT(id) as total FROM show_check_all WHERE date_key BETWEEN ")
               + kRange + QStringLiteral(" AND complaint_status_id <> 4 ") + QStringLiteral("GROUP BY call_status_id  ")
               + QStringLiteral("ORDER BY call_status_id ASC");
    case 3:
        return QStringLiteral("SELECT occupation,occupation_name,COUNT(id) as total  FROM show_check_all WHERE date_key BETWEEN ")
               + kRange + QStringLiteral(" AND complaint_status_id <> 4 ") + QStringLiteral("GROUP BY occupation  ")
               + QStringLiteral("ORDER BY occupation ASC");
    case 4:
        // The LEFT JOIN keeps complaints whose joined code, such as 99 and 01 giving 9901, has no
        // district row; they are counted under a NULL name.
        return QStringLiteral(" SELECT s1.name as amp_name,count(s.id) as total   FROM show_check_all s   LEFT JOIN show_amp_101 s1 ON s1.c_amp=concat(chw_code,amp_code)    WHERE s.date_key BETWEEN ")
               + kRange + QStringLiteral(" AND complaint_status_id <> 4 ")
               + QStringLiteral(" AND (s.a_numb_id LIKE :pattern OR s.memo_name LIKE :pattern) ")
               + QStringLiteral(" GROUP BY s.chw_code,s.amp_code  ") + QStringLiteral(" ORDER BY s.id ASC");
    default:
        return QStringLiteral(" SELECT s.complaint_status_id,s.complaint_status_name ,COUNT(s.id) as total  FROM show_check_all s      WHERE s.date_key BETWEEN ")
               + kRange + QStringLiteral(" AND s.chw_code='") + QLatin1String(kHomeProvince) + QStringLiteral("'     ")
               + QStringLiteral(" AND complaint_status_id <> 4 ") + QStringLiteral(" GROUP BY s.complaint_status_id ")
               + QStringLiteral(" ORDER BY s.complaint_status_id ASC  ");
    }
}

// The underscore keeps names distinct: code 1 part 11 is c1_11, code 11 part 1 is c11_1. The colon
// is added in the SQL, not here.
QString rankParam(int code, int part) { return QStringLiteral("c%1_%2").arg(code).arg(part); }

QString collationRanks(int codes, int parts)
{
    // Zero codes would give an empty subquery and zero parts an empty ORDER BY, neither of them
    // valid SQL.
    if (codes < 1 || parts < 1)
        throw std::invalid_argument("nothing to rank");
    // The codes' own columns are tis620 with its default collation.
    QString rows;
    for (int n = 0; n < codes; ++n) {
        rows += n ? QStringLiteral(" UNION ALL SELECT %1").arg(n) : QStringLiteral("SELECT 0 AS n");
        for (int p = 0; p < parts; ++p)
            rows += QStringLiteral(", CAST(:%1 AS CHAR CHARACTER SET tis620) COLLATE tis620_thai_ci AS p%2")
                        .arg(rankParam(n, p))
                        .arg(p);
    }
    QStringList order;
    for (int p = 0; p < parts; ++p)
        order << QStringLiteral("p%1").arg(p);
    // DENSE_RANK leaves no gaps: codes 0, 1, 2 bound to b, a, a get ranks 2, 1, 1.
    return QStringLiteral("SELECT n, DENSE_RANK() OVER (ORDER BY %1) AS r FROM (%2) t ORDER BY n")
        .arg(order.join(u','), rows);
}

// Year first with fixed widths makes text order equal date order: 2019-12-31 sorts before
// 2020-01-01.
QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// An empty search gives "%%", which matches any text but not NULL.
QString searchPattern(const QString &searchText)
{
    return QLatin1Char('%') + searchText + QLatin1Char('%');
}

} // namespace ChartStatements
