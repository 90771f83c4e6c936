// Query.h must compile on its own: a window holding a Query by value includes only this header.
#include "platform/db/Query.h"

class QueryHolder : public QObject {
    Q_OBJECT
public:
    Query query;
};

#include "query_header_alone.moc"
