/*
 * Turns a JSON report template into a ReportLayout and throws at the first fault it finds. load()
 * reads the file and hands its bytes to parse(), which runs a Parser that checks the root, then
 * the page, then each band with its items. Small typed readers fetch the values and pass a `where`
 * text along, so that an error names the document, the place and the fault. The parser holds no
 * state but the document's name; the layout grows in parse() and reaches the caller only once the
 * bands are known to fit the page.
 */
#include "ReportTemplate.h"

#include "ReportError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

// The document:
// {
//   "format": "velmora-report", "version": 1, "name": "...",
//   "page": { "size": "A4", "orientation": "portrait",
//             "margins": { "top": mm, "left": mm, "bottom": mm, "right": mm } },
//   "bands": [ { "band": "title" | "header" | "detail" | "footer", "height": mm,
//                "items": [ { "kind": "text" | "field" | "memo" | "variable" | "picture",
//                             "top", "left", "width", "height": mm,
//                             "text" (text) | "field" (field, memo) | "variable" (variable),
//                             "format", "font", "size" (points), "style" ("regular", "bold",
//                             "italic", "underline", combined with blanks), "align" ("left",
//                             "center", "right"), "color" ("#rrggbb" or "windowText"),
//                             "wrap" ("anywhere", "word"), "picture" (a key of "pictures") } ] } ],
//   "pictures": { "key": "data:image/png;base64,..." }
// }
// Unknown keys are errors, so that a misspelt key never goes unnoticed.

namespace {

constexpr double kMaxPageMm = 2000;
constexpr double kMaxFontPt = 500;

struct PageFormat {
    const char *name;
    double width, height;
};
// Portrait sizes in millimetres, width first; landscape swaps them later. The names are matched
// exactly, so "a4" is refused.
constexpr PageFormat kPageFormats[] = {
    {"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210},
    {"B5", 176, 250}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6},
};

class Parser {
public:
    explicit Parser(QString name) : m_name(std::move(name)) {}

    ReportLayout parse(const QByteArray &json);

private:
    // Throws, so callers go on after a check without a return of their own. An empty `where` drops
    // that part: the text is then "Report template NAME: fault", while "page" gives "Report
    // template NAME: page: fault".
    [[noreturn]] void fail(const QString &where, const QString &what) const
    {
        QString text = QStringLiteral("Report template %1: ").arg(m_name);
        if (!where.isEmpty())
            text += where + QStringLiteral(": ");
        throw ReportError(text + what);
    }

    void onlyKeys(const QJsonObject &o, const QString &where, std::initializer_list<const char *> keys) const;
    QJsonObject object(const QJsonObject &o, const char *key, const QString &where) const;
    QString string(const QJsonObject &o, const char *key, const QString &where, bool required = true) const;
    double number(const QJsonObject &o, const char *key, const QString &where, double min, double max) const;

    void parsePage(const QJsonObject &page, ReportLayout &layout) const;
    ReportBand parseBand(const QJsonValue &v, int index, const QJsonObject &pictures) const;
    ReportItem parseItem(const QJsonValue &v, const QString &where, const QJsonObject &pictures) const;
    void parseFont(const QJsonObject &o, const QString &where, ReportItem &item) const;
    QImage parsePicture(const QJsonObject &pictures, const QString &key, const QString &where) const;

    QString m_name;
};

// Compares each key of the object with the list the caller allows. The test is exact and
// case-sensitive, so "Width" fails where "width" is expected.
void Parser::onlyKeys(const QJsonObject &o, const QString &where, std::initializer_list<const char *> keys) const
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool known = false;
        for (const char *k : keys)
            known = known || it.key() == QLatin1String(k);
        if (!known)
            fail(where, QStringLiteral("unknown key \"%1\"").arg(it.key()));
    }
}

QJsonObject Parser::object(const QJsonObject &o, const char *key, const QString &where) const
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isObject())
        fail(where, QStringLiteral("\"%1\" must be an object").arg(QLatin1String(key)));
    return v.toObject();
}

// Only an absent key counts as optional, and it gives an empty text. A key present with null or a
// number fails even when `required` is false. An empty text passes, so callers that need content
// must test for it themselves.
QString Parser::string(const QJsonObject &o, const char *key, const QString &where, bool required) const
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() && !required)
        return {};
    if (!v.isString())
        fail(where, QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    return v.toString();
}

// Both limits are allowed values, so with 0 to 2000 a height of 0 or 2000 passes and -0.1 fails.
// Numbers given as text, such as "12", are refused rather than converted, and a missing key fails
// the same way.
double Parser::number(const QJsonObject &o, const char *key, const QString &where, double min, double max) const
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble())
        fail(where, QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
    const double d = v.toDouble();
    if (!std::isfinite(d) || d < min || d > max)
        fail(where, QStringLiteral("\"%1\" is %2, it must lie between %3 and %4")
                        .arg(QLatin1String(key)).arg(d).arg(min).arg(max));
    return d;
}

ReportLayout Parser::parse(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        fail({}, QStringLiteral("not valid JSON (%1 at byte %2)").arg(error.errorString()).arg(error.offset));
    if (!doc.isObject())
        fail({}, QStringLiteral("the document must be a JSON object"));
    const QJsonObject root = doc.object();
    onlyKeys(root, {}, {"format", "version", "name", "page", "bands", "pictures"});
    if (root.value(QLatin1String("format")).toString() != QLatin1String("velmora-report"))
        fail({}, QStringLiteral("\"format\" must be \"velmora-report\""));
    // The number 1 is meant; the text "1" is a value of another type and does not compare equal.
    if (root.value(QLatin1String("version")) != QJsonValue(1))
        fail({}, QStringLiteral("\"version\" must be 1"));

    ReportLayout layout;
    layout.name = string(root, "name", {}, false);
    parsePage(object(root, "page", {}), layout);

    QJsonObject pictures;
    if (root.contains(QLatin1String("pictures")))
        pictures = object(root, "pictures", {});
    const QJsonValue bands = root.value(QLatin1String("bands"));
    if (!bands.isArray())
        fail({}, QStringLiteral("\"bands\" must be a list"));
    const QJsonArray bandList = bands.toArray();
    // Bands may come in any order and may be left out, but each kind may occur only once, since
    // layout.band() looks a band up by its kind.
    QSet<ReportBand::Kind> seen;
    for (int i = 0; i < bandList.size(); ++i) {
        ReportBand band = parseBand(bandList.at(i), i, pictures);
        if (seen.contains(band.kind))
            fail(QStringLiteral("band %1").arg(i + 1), QStringLiteral("this band is given twice"));
        seen.insert(band.kind);
        layout.bands.append(std::move(band));
    }

    // A detail band that cannot fit below the header would never print; refuse it here
    // rather than paginate forever.
    auto height = [&](ReportBand::Kind k) {
        const ReportBand *b = layout.band(k);
        return b ? b->height : 0.0;
    };
    // The first page is the fullest, as it carries the title besides the header, a detail band and
    // the footer. On portrait A4 with 10 mm margins above and below, 297 - 10 - 10 leaves 277 mm,
    // so bands of 30, 12, 8 and 15 mm (65 in all) pass.
    const double usable = layout.pageSize.height() - layout.margins.top() - layout.margins.bottom();
    const double needed = height(ReportBand::Kind::Title) + height(ReportBand::Kind::Header)
                          + height(ReportBand::Kind::Detail) + height(ReportBand::Kind::Footer);
    // The tiny allowance keeps a sum of fractions that fills the page exactly from failing through
    // rounding.
    if (needed > usable + 1e-6)
        fail({}, QStringLiteral("the bands take %1 mm but the page has %2 mm between its margins")
                     .arg(needed, 0, 'f', 3).arg(usable, 0, 'f', 3));
    return layout;
}

void Parser::parsePage(const QJsonObject &page, ReportLayout &layout) const
{
    const QString where = QStringLiteral("page");
    onlyKeys(page, where, {"size", "orientation", "margins"});
    const QString size = string(page, "size", where);
    bool found = false;
    for (const PageFormat &f : kPageFormats) {
        if (size == QLatin1String(f.name)) {
            layout.pageSize = QSizeF(f.width, f.height);
            found = true;
        }
    }
    if (!found)
        fail(where, QStringLiteral("unknown page size \"%1\"").arg(size));
    // The swap must come before the margins are read, as their limits derive from the turned page:
    // A4 becomes 297 x 210 mm, so left and right may reach 148.5 and top and bottom 105.
    const QString orientation = string(page, "orientation", where);
    if (orientation == QLatin1String("landscape"))
        layout.pageSize.transpose();
    else if (orientation != QLatin1String("portrait"))
        fail(where, QStringLiteral("\"orientation\" must be \"portrait\" or \"landscape\""));

    const QString mwhere = QStringLiteral("page margins");
    const QJsonObject m = object(page, "margins", where);
    onlyKeys(m, mwhere, {"top", "left", "bottom", "right"});
    const double maxH = layout.pageSize.width() / 2, maxV = layout.pageSize.height() / 2;
    // QMarginsF takes left, top, right, bottom, which differs from the order in the template.
    // Holding each margin to half the page means that a pair can use up the whole extent but not
    // exceed it.
    layout.margins = QMarginsF(number(m, "left", mwhere, 0, maxH), number(m, "top", mwhere, 0, maxV),
                               number(m, "right", mwhere, 0, maxH), number(m, "bottom", mwhere, 0, maxV));
}

// Builds one band. Errors call it by its position, counted from 1, until its kind is known, and by
// that kind afterwards, so `where` changes halfway; the items extend it, as in: band "detail",
// item 3.
ReportBand Parser::parseBand(const QJsonValue &v, int index, const QJsonObject &pictures) const
{
    QString where = QStringLiteral("band %1").arg(index + 1);
    if (!v.isObject())
        fail(where, QStringLiteral("a band must be an object"));
    const QJsonObject o = v.toObject();
    onlyKeys(o, where, {"band", "height", "items"});
    const QString kind = string(o, "band", where);
    ReportBand band;
    if (kind == QLatin1String("title"))
        band.kind = ReportBand::Kind::Title;
    else if (kind == QLatin1String("header"))
        band.kind = ReportBand::Kind::Header;
    else if (kind == QLatin1String("detail"))
        band.kind = ReportBand::Kind::Detail;
    else if (kind == QLatin1String("footer"))
        band.kind = ReportBand::Kind::Footer;
    else
        fail(where, QStringLiteral("unknown band \"%1\"").arg(kind));
    where = QStringLiteral("band \"%1\"").arg(kind);
    band.height = number(o, "height", where, 0, kMaxPageMm);

    const QJsonValue items = o.value(QLatin1String("items"));
    if (!items.isArray())
        fail(where, QStringLiteral("\"items\" must be a list"));
    const QJsonArray list = items.toArray();
    for (int i = 0; i < list.size(); ++i)
        band.items.append(parseItem(list.at(i), QStringLiteral("%1, item %2").arg(where).arg(i + 1), pictures));
    return band;
}

// Reads the kind first, because it decides which keys are allowed and which are required. The box
// is common to all kinds, and font, alignment and colour to all but pictures. A "format" on a
// memo, for example, is refused as an unknown key.
ReportItem Parser::parseItem(const QJsonValue &v, const QString &where, const QJsonObject &pictures) const
{
    if (!v.isObject())
        fail(where, QStringLiteral("an item must be an object"));
    const QJsonObject o = v.toObject();
    ReportItem item;
    const QString kind = string(o, "kind", where);
    if (kind == QLatin1String("text")) {
        item.kind = ReportItem::Kind::Text;
        onlyKeys(o, where, {"kind", "top", "left", "width", "height", "text", "font", "size", "style", "align", "color"});
        item.text = string(o, "text", where);
    } else if (kind == QLatin1String("field")) {
        item.kind = ReportItem::Kind::Field;
        onlyKeys(o, where, {"kind", "top", "left", "width", "height", "field", "format", "font", "size", "style", "align", "color"});
        item.column = string(o, "field", where);
        item.format = string(o, "format", where, false);
    } else if (kind == QLatin1String("variable")) {
        item.kind = ReportItem::Kind::Variable;
        onlyKeys(o, where, {"kind", "top", "left", "width", "height", "variable", "format", "font", "size", "style", "align", "color"});
        item.column = string(o, "variable", where);
        if (item.column != QLatin1String("printDate"))
            fail(where, QStringLiteral("unknown variable \"%1\"").arg(item.column));
        item.format = string(o, "format", where, false);
    } else if (kind == QLatin1String("memo")) {
        item.kind = ReportItem::Kind::Memo;
        onlyKeys(o, where, {"kind", "top", "left", "width", "height", "field", "font", "size", "style", "align", "color", "wrap"});
        item.column = string(o, "field", where);
        const QString wrap = string(o, "wrap", where, false);
        // An absent "wrap" and "anywhere" both leave the default that ReportItem starts with.
        if (wrap == QLatin1String("word"))
            item.wrap = ReportItem::Wrap::WordOrAnywhere;
        else if (!wrap.isEmpty() && wrap != QLatin1String("anywhere"))
            fail(where, QStringLiteral("\"wrap\" must be \"anywhere\" or \"word\""));
    } else if (kind == QLatin1String("picture")) {
        item.kind = ReportItem::Kind::Picture;
        onlyKeys(o, where, {"kind", "top", "left", "width", "height", "picture"});
    } else {
        fail(where, QStringLiteral("unknown item kind \"%1\"").arg(kind));
    }
    // string() lets an empty text pass, which would leave a field or memo without a column to
    // read. A text item may be empty.
    if ((item.kind == ReportItem::Kind::Field || item.kind == ReportItem::Kind::Memo) && item.column.isEmpty())
        fail(where, QStringLiteral("\"field\" must name a column"));

    item.box = QRectF(number(o, "left", where, -kMaxPageMm, kMaxPageMm), number(o, "top", where, -kMaxPageMm, kMaxPageMm),
                      number(o, "width", where, 0, kMaxPageMm), number(o, "height", where, 0, kMaxPageMm));

    // Pictures leave before the font is read: their key list has no "font", while parseFont()
    // demands one.
    if (item.kind == ReportItem::Kind::Picture) {
        item.picture = parsePicture(pictures, string(o, "picture", where), where);
        return item;
    }
    parseFont(o, where, item);

    const QString align = string(o, "align", where, false);
    if (align == QLatin1String("center"))
        item.alignment = Qt::AlignHCenter;
    else if (align == QLatin1String("right"))
        item.alignment = Qt::AlignRight;
    else if (!align.isEmpty() && align != QLatin1String("left"))
        fail(where, QStringLiteral("\"align\" must be \"left\", \"center\" or \"right\""));

    const QString color = string(o, "color", where, false);
    if (color == QLatin1String("windowText")) {
        item.windowTextColor = true;
    } else if (!color.isEmpty()) {
        // QColor also understands names such as "red"; the test for a leading # keeps these out.
        // With no "color" at all the item keeps the colour it was created with.
        item.color = QColor(color);
        if (!color.startsWith(QLatin1Char('#')) || !item.color.isValid())
            fail(where, QStringLiteral("\"color\" must be \"#rrggbb\" or \"windowText\""));
    }
    return item;
}

void Parser::parseFont(const QJsonObject &o, const QString &where, ReportItem &item) const
{
    item.font.family = string(o, "font", where);
    if (item.font.family.trimmed().isEmpty())
        fail(where, QStringLiteral("\"font\" must name a font"));
    item.font.size = number(o, "size", where, 1, kMaxFontPt);
    const QString style = string(o, "style", where, false);
    // Words add up in any order, and skipping empty parts tolerates doubled blanks. "regular"
    // changes nothing, so "regular bold" is simply bold, and an absent style leaves the flags as
    // they were.
    for (const QString &word : style.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("bold"))
            item.font.bold = true;
        else if (word == QLatin1String("italic"))
            item.font.italic = true;
        else if (word == QLatin1String("underline"))
            item.font.underline = true;
        else if (word != QLatin1String("regular"))
            fail(where, QStringLiteral("unknown font style \"%1\"").arg(word));
    }
}

// Decodes a picture at the moment an item refers to it. Entries of "pictures" that no item uses
// are therefore not checked, and one used by two items is decoded twice.
QImage Parser::parsePicture(const QJsonObject &pictures, const QString &key, const QString &where) const
{
    const QJsonValue v = pictures.value(key);
    if (!v.isString())
        fail(where, QStringLiteral("picture \"%1\" is not among the \"pictures\"").arg(key));
    const QString uri = v.toString();
    // The first comma parts the header from the data. In "data:image/png;base64,AAAA" it sits at
    // index 21, the 21 characters before it end in ";base64", and the payload starts at 22.
    const int comma = uri.indexOf(QLatin1Char(','));
    if (!uri.startsWith(QLatin1String("data:image/")) || comma < 0 || !uri.left(comma).endsWith(QLatin1String(";base64")))
        fail(where, QStringLiteral("picture \"%1\" must be a data:image/...;base64, text").arg(key));
    // Without the abort option Qt skips characters outside the base64 alphabet, and a damaged
    // picture could pass as a different byte sequence.
    const auto decoded = QByteArray::fromBase64Encoding(uri.mid(comma + 1).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        fail(where, QStringLiteral("picture \"%1\" is not valid base64").arg(key));
    QImage image = QImage::fromData(*decoded);
    if (image.isNull())
        fail(where, QStringLiteral("picture \"%1\" is not a readable image").arg(key));
    return image;
}

} // namespace

namespace ReportTemplate {

ReportLayout load(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // A directory also ends here, since isFile() is false for it; a file that exists but cannot be
    // opened gets the separate message below, with the system's reason.
    if (!QFileInfo(path).isFile())
        throw ReportError(QStringLiteral("File not found: ") + shown);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Report template %1: cannot be read (%2)").arg(shown, file.errorString()));
    return parse(file.readAll(), shown);
}

ReportLayout parse(const QByteArray &json, const QString &name) { return Parser(name).parse(json); }

} // namespace ReportTemplate
