// Developer tool: renders sample charts (few and many categories, pies and bars) to PNG files.
//   preview_charts OUTDIR [WIDTHxHEIGHT]

#include "platform/charts/ChartPainter.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

// Draws several built-in row sets with ChartPainter and saves each picture under its sample's name
// in the given folder. The sample table pairs a chart kind and view with a row list, and one loop
// turns each entry into options and an image.
int main(int argc, char *argv[])
{
    // Must come before the argument check: it strips the options Qt itself understands from argc
    // and argv, and painting text needs it alive.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [WIDTHxHEIGHT]\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QSize size(1366, 768);
    if (argc > 2) {
        const QStringList wh = QString::fromLatin1(argv[2]).split(QLatin1Char('x'));
        // value() yields an empty string for a missing part, which toInt() turns into 0.
        size = QSize(wh.value(0).toInt(), wh.value(1).toInt());
    }
    QList<ChartRow> few{{QStringLiteral("ร้องเรียน/ร้องทุกข์"), 5120}, {QStringLiteral("แจ้งเบาะแส"), 812},
                        {QStringLiteral("ขอความช่วยเหลือ"), 1430}, {QStringLiteral("ข้อเสนอแนะ/ข้อคิดเห็น"), 64},
                        {QStringLiteral("สอบถามข้อมูล"), 12}, {QStringLiteral("ชมเชย"), 3}};
    QList<ChartRow> many;
    // Scattered but repeatable counts between 20 and 919: i = 0 gives 20, i = 1 gives 20 + 719 =
    // 739.
    for (int i = 0; i < 80; ++i)
        many << ChartRow{QStringLiteral("อำเภอทดสอบที่ %1").arg(i + 1), qint64(20 + (i * 7919) % 900)};
    QList<ChartRow> crowded{{QStringLiteral("ใหญ่"), 5000}};
    // These eight rows total 15 beside 5000, about 0.3% of the pie, so their marks compete for one
    // spot.
    for (int i = 0; i < 8; ++i)
        crowded << ChartRow{QStringLiteral("เล็ก %1").arg(i + 1), 1 + i % 3};
    struct Sample {
        const char *name;
        ChartOptions::Kind kind;
        bool view3D;
        const QList<ChartRow> *rows;
    } samples[] = {{"pie3d", ChartOptions::Pie, true, &few},
                   {"pieflat", ChartOptions::Pie, false, &few},
                   {"bars", ChartOptions::Bars, true, &few},
                   {"bars80", ChartOptions::Bars, true, &many},
                   {"crowded", ChartOptions::Pie, true, &crowded}};
    for (const Sample &s : samples) {
        ChartOptions options;
        options.kind = s.kind;
        options.view3D = s.view3D;
        options.title = {QStringLiteral("กราฟสรุปจำนวนเรื่องร้องเรียนแยกตามตัวอย่าง"), QString()};
        options.reverseLegend = s.kind == ChartOptions::Bars;
        ChartPainter::renderImage(options, *s.rows, size).save(out.filePath(QString::fromLatin1(s.name) + ".png"));
    }
    return 0;
}
