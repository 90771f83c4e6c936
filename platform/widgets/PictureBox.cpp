/*
 * Holds a PNG twice, as the bytes that data() returns and as a pixmap decoded from them for
 * painting. setData() replaces both without a signal, while user actions that change the picture
 * end in setUserData(), which ignores identical bytes and otherwise emits userChanged. Loading and
 * pasting check for a picture before they store anything, and throw when there is none.
 */
#include "PictureBox.h"

#include "platform/ui/ErrorGuard.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QDir>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <stdexcept>

namespace {
const char pngMime[] = "image/png";

// The exception carries the text as UTF-8, which keeps the Thai letters.
[[noreturn]] void fail(const QString &text) { throw std::runtime_error(text.toStdString()); }
} // namespace

PictureBox::PictureBox(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setMinimumSize(64, 64);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

bool PictureBox::isPng(const QByteArray &bytes)
{
    // The signature alone is not enough: the decoder must also accept the bytes. Testing it first
    // spares other data the decoding.
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    QImage probe;
    return bytes.startsWith(signature) && probe.loadFromData(bytes, "PNG");
}

void PictureBox::setData(const QByteArray &png)
{
    // The bytes are kept even when they do not decode, so isEmpty() can be false while the frame
    // paints nothing.
    m_data = png;
    m_pixmap = QPixmap();
    if (!png.isEmpty() && !m_pixmap.loadFromData(png, "PNG"))
        m_pixmap = QPixmap();
    update();
}

void PictureBox::setUserData(const QByteArray &png)
{
    // Loading the same file twice, or deleting from an empty box, emits nothing.
    if (png == m_data)
        return;
    setData(png);
    emit userChanged(m_data);
}

void PictureBox::loadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("อ่านไฟล์ \"%1\" ไม่ได้ (%2) รูปภาพไม่ถูกเปลี่ยน")
                 .arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll() gives back whatever it got before an error, so error() is what tells a broken read
    // from a whole file.
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("อ่านไฟล์ \"%1\" ไม่ได้ (%2) รูปภาพไม่ถูกเปลี่ยน")
                 .arg(QDir::toNativeSeparators(path), file.errorString()));
    if (!isPng(bytes))
        fail(QStringLiteral("ไฟล์ \"%1\" ไม่ใช่รูปภาพ PNG รูปภาพไม่ถูกเปลี่ยน").arg(QFileInfo(path).fileName()));
    setUserData(bytes);
}

void PictureBox::paste()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    // PNG bytes win over a decoded image, so a picture from copy() comes back byte for byte, and
    // setUserData() sees no change when it is pasted over itself.
    if (mime && mime->hasFormat(QLatin1String(pngMime)) && isPng(mime->data(QLatin1String(pngMime)))) {
        setUserData(mime->data(QLatin1String(pngMime)));
        return;
    }
    const QImage image = mime && mime->hasImage() ? qvariant_cast<QImage>(mime->imageData()) : QImage();
    if (image.isNull())
        fail(QStringLiteral("คลิปบอร์ดไม่มีรูปภาพ รูปภาพไม่ถูกเปลี่ยน"));
    // A picture offered only as an image is encoded to PNG in memory.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    setUserData(png);
}

void PictureBox::copy() const
{
    if (m_data.isEmpty())
        return;
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(pngMime), m_data); // the exact bytes, for a paste back here
    // The decoded image goes along for programs that do not take PNG bytes.
    mime->setImageData(m_pixmap.toImage());
    // The clipboard takes ownership of the mime object.
    QApplication::clipboard()->setMimeData(mime);
}

void PictureBox::cut()
{
    // Copying comes first, as remove() empties m_data.
    copy();
    remove();
}

void PictureBox::remove() { setUserData({}); }

void PictureBox::chooseFile()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("เลือกรูปภาพ"), QString(),
                                                      QStringLiteral("รูปภาพ PNG (*.png);;ทุกไฟล์ (*)"));
    // A cancelled dialog gives an empty path and changes nothing.
    if (!path.isEmpty())
        loadFile(path);
}

void PictureBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_pixmap.isNull())
        return;
    const QRect area = contentsRect().adjusted(2, 2, -2, -2);
    QSize size = m_pixmap.size();
    // Only shrinks: in an area of 156 x 156 a picture of 312 x 100 becomes 156 x 50 and sits 53
    // pixels below the area's top, while one of 64 x 64 keeps its size.
    if (size.width() > area.width() || size.height() > area.height())
        size.scale(area.size(), Qt::KeepAspectRatio);
    const QRect target(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2,
                       size.width(), size.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, m_pixmap);
}

void PictureBox::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    const bool has = !m_data.isEmpty();
    menu.addAction(QStringLiteral("โหลดจากไฟล์..."), this, [this] { guarded(this, [this] { chooseFile(); }); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("ตัด"), this, [this] { guarded(this, [this] { cut(); }); })->setEnabled(has);
    menu.addAction(QStringLiteral("คัดลอก"), this, [this] { guarded(this, [this] { copy(); }); })->setEnabled(has);
    // Paste stays enabled whatever the clipboard holds; paste() itself throws when there is no
    // picture.
    menu.addAction(QStringLiteral("วาง"), this, [this] { guarded(this, [this] { paste(); }); });
    menu.addAction(QStringLiteral("ลบ"), this, [this] { guarded(this, [this] { remove(); }); })->setEnabled(has);
    menu.exec(event->globalPos());
}
