#pragma once
// A banded page layout, in millimetres: the page, its margins and the bands title, header,
// detail and footer with their items. It knows nothing of the data it will print.

#include <QColor>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

struct ReportFont {
    QString family;
    double size = 0; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

struct ReportItem {
    enum class Kind {
        Text,     // a fixed caption, as wide as itself
        Field,    // one column of the row, cut at its box
        Memo,     // one column in several lines, broken at the box width, cut at the box bottom
        Variable, // a value of the printing itself (the date of printing)
        Picture,  // an image stretched to its box
    };
    enum class Wrap { Anywhere, WordOrAnywhere };

    Kind kind = Kind::Text;
    QRectF box; // relative to the band's top-left corner
    QString text;     // Text: the caption
    QString column;   // Field, Memo: the column name; Variable: the variable's name
    QString format;   // Field, Variable: display format ("d mmmm yyyy", "h:nn:ss"); empty = plain
    ReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    QColor color = Qt::black;
    bool windowTextColor = false; // Memo: the system's window-text colour instead of `color`
    Wrap wrap = Wrap::Anywhere;
    QImage picture;
};

struct ReportBand {
    enum class Kind { Title, Header, Detail, Footer };
    Kind kind = Kind::Detail;
    double height = 0;
    QList<ReportItem> items;
};

struct ReportLayout {
    QString name;
    QSizeF pageSize;  // portrait or landscape as given
    QMarginsF margins;
    QList<ReportBand> bands; // in printing order; at most one of each kind

    const ReportBand *band(ReportBand::Kind kind) const
    {
        for (const ReportBand &b : bands)
            if (b.kind == kind)
                return &b;
        return nullptr;
    }
};
