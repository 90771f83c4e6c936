#include "TrackingCharts.h"

#include <QWidget>

// Until the charts are drawn the pages stay blank and processing them does nothing.
TrackingCharts::TrackingCharts(Connection *connection, QList<QWidget *> pages, QObject *parent)
    : QObject(parent), m_connection(connection), m_pages(std::move(pages))
{
}

void TrackingCharts::process(const QDate &, const QDate &, const QString &) {}
