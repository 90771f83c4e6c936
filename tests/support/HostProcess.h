#pragma once
// Programs of the Linux host that the tests run: the private server's scripts/db, pdftotext,
// Python with xlrd, openssl. A Windows test runs under Wine on that host, and Wine starts a Unix
// program without its standard streams and without waiting for it; there the program runs
// through a shell script that reads and writes files, and the test waits for its exit status.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace HostProcess {

struct Result {
    bool finished = false; // false: it could not start, or outlived the time limit
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs PROGRAM (a path, or a name looked up on the host's PATH) with ARGS, feeding it INPUT.
Result run(const QString &program, const QStringList &args, const QByteArray &input = {}, int timeoutMs = 600000);

// A file's path as the host's programs name it (under Wine, the Unix path of a Windows one).
QString hostPath(const QString &path);

// A host path as this program opens it: under Wine, the Windows name of an absolute Unix path
// (which Windows would otherwise take as a folder of the working folder's drive).
QString localPath(const QString &path);

} // namespace HostProcess
