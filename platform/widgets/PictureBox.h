#pragma once
// A picture frame for a PNG held as its bytes (a picture column of a record). It shows the
// picture scaled to the frame with its proportions kept, centred. Its context menu loads a file,
// pastes, copies, cuts and deletes. The bytes stay exactly as loaded, so a stored picture is
// written back unchanged.

#include <QByteArray>
#include <QFrame>
#include <QPixmap>

class QMenu;

class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    QByteArray data() const { return m_data; }
    bool isEmpty() const { return m_data.isEmpty(); }
    // Shows a value brought by a record; bytes that are not a PNG show an empty frame.
    void setData(const QByteArray &png);

    // What the user does, also through the context menu. Each emits userChanged when the picture
    // changes. A file that cannot be read or is not a PNG, or a clipboard without a picture,
    // throws std::runtime_error with a text for the user, and nothing changes.
    void loadFile(const QString &path);
    void paste();
    void copy() const;
    void cut();
    void remove();

    static bool isPng(const QByteArray &bytes);

    QSize sizeHint() const override { return {160, 160}; }

signals:
    void userChanged(const QByteArray &png);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void setUserData(const QByteArray &png);
    void chooseFile();

    QByteArray m_data;
    QPixmap m_pixmap;
};
