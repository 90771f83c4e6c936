#pragma once
// Writes an OLE2 compound file (version 3, 512-byte sectors) holding one stream, the container
// of an Excel 97-2003 workbook. The stream's size is given first, so the sector tables can be
// laid out around it and its bytes can then be passed straight through to the device.

#include <QByteArray>
#include <QString>

class QIODevice;

class CompoundFileWriter {
public:
    // Writes the file header at once. Throws XlsError when the device refuses a write.
    CompoundFileWriter(QIODevice &out, const QString &streamName, quint64 streamSize);

    void write(const char *data, qint64 size);
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    // After exactly streamSize bytes: writes the directory and the sector tables.
    void finish();

private:
    void put(const QByteArray &bytes);

    QIODevice &m_out;
    QString m_name;
    quint64 m_size;          // declared size, at least the mini-stream cut-off
    quint64 m_payload;       // bytes the caller promised
    quint64 m_written = 0;
    quint32 m_streamSectors; // the stream takes sectors 0 .. m_streamSectors - 1
    quint32 m_fatSectors;
    quint32 m_difatSectors;
};
