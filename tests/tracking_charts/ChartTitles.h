#pragma once
// The five charts' titles as the tracking window must show them, written out (not taken from the
// code that makes them), so a changed letter fails the tests.

#include <QString>

inline QString expectedChartTitle(int chart)
{
    static const QString titles[] = {
        QStringLiteral("กราฟสรุปจำนวนเรื่องร้องเรียนแยกตามประเภทการร้องเรียน"),
        QStringLiteral("กราฟสรุปจำนวนเรื่องร้องเรียนแยกตามประเด็นปัญหา"),
        QStringLiteral("กราฟสรุปจำนวนเรื่องร้องเรียนแยกตามอาชีพผู้ร้องเรียน"),
        QStringLiteral("กราฟสรุปจำนวนเรื่องร้องเรียนแยกตามพื้นที่"),
        QStringLiteral("กราฟสรุปจำนวนเรื่องร้องเรียนแยกตามการรับเรื่องร้องเรียน")};
    return titles[chart - 1];
}
