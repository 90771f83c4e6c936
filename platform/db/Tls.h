#pragma once
// TLS on the link to the database server, through Connector/C's options. Three modes:
//  - Preferred: TLS when the server offers it, plain text otherwise; the certificate is not
//    checked (it keeps eavesdroppers out, not someone who stands in for the server).
//  - Required: TLS or no connection. A server that offers no TLS is refused before the client
//    sends a single byte, so neither the account name nor the password leaves the machine.
//    The certificate is still not checked.
//  - Verify: as Required, and the server's certificate must chain to the CA file (the system's
//    CAs when none is named) and be issued for the server's name or address.
//
// Connector/C by itself falls back to plain text when only MYSQL_OPT_SSL_ENFORCE is set, and
// refuses a server without TLS only when the certificate is verified too; Required therefore
// puts a small authentication plugin first, which looks at the server's greeting and refuses
// before the client's first packet.

#include "DbError.h"

#include <QString>

struct st_mysql;

enum class TlsMode { Preferred, Required, Verify };

namespace Tls {

// "preferred", "required" or "verify", in any case, blanks around ignored; an empty text is
// Preferred. Returns false for anything else.
bool parseMode(const QString &text, TlsMode *mode);
QString modeName(TlsMode mode);

// Sets the options on a handle before mysql_real_connect. Throws DbError (Thai) when the CA file
// cannot be read.
void apply(st_mysql *handle, TlsMode mode, const QString &caFile);

// The error to throw after mysql_real_connect failed on a handle prepared by apply(): the
// refusals of TLS get a Thai text of their own, others keep the client's text.
DbError connectError(st_mysql *handle, TlsMode mode, const QString &caFile, const QString &server);

// After a successful connect: throws DbError when the mode asks for TLS and the link is plain
// (a second line of defence; the refusal normally comes before anything is sent).
void check(st_mysql *handle, TlsMode mode, const QString &server);

// The link's cipher ("TLS_AES_256_GCM_SHA384"), empty when plain.
QString cipher(st_mysql *handle);

} // namespace Tls
