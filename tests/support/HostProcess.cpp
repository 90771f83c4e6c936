/*
 * Runs a program, feeds it input and hands back its exit code, output and error text. Outside
 * Windows a QProcess does this directly and the path functions return their argument. On Windows,
 * run() puts the input and a shell script into a temporary folder, starts the shell detached and
 * polls for the file with the exit status. The script needs Unix names and Qt needs Windows ones,
 * so hostPath() and localPath() translate between them.
 */
#include "HostProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace HostProcess {

#ifdef Q_OS_WIN

QString hostPath(const QString &path)
{
    // Wine's own export: the Unix name of a Windows path.
    using ToUnix = char *(CDECL *)(const wchar_t *);
    // Looked up once at run time, because only Wine's kernel32 has this export; without it the
    // path comes back unchanged.
    static const auto toUnix =
        reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    if (!toUnix)
        return path;
    const QString native = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    char *unix = toUnix(reinterpret_cast<const wchar_t *>(native.utf16()));
    if (!unix)
        return path;
    const QString result = QString::fromUtf8(unix);
    // Wine allocates the name on the process heap, so it goes back through HeapFree, after the
    // copy into result.
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

QString localPath(const QString &path)
{
    using ToDos = wchar_t *(CDECL *)(const char *);
    static const auto toDos =
        reinterpret_cast<ToDos>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name"));
    if (!toDos || !path.startsWith(QLatin1Char('/')))
        return path;
    wchar_t *dos = toDos(path.toUtf8().constData());
    if (!dos)
        return path;
    const QString result = QDir::fromNativeSeparators(QString::fromWCharArray(dos));
    HeapFree(GetProcessHeap(), 0, dos);
    return result;
}

namespace {
// Quotes a word for sh: a single quote inside it closes the quoting, is escaped and opens it
// again, so it's becomes 'it'\''s'.
QByteArray shellWord(const QString &s)
{
    QByteArray w = s.toUtf8();
    w.replace('\'', "'\\''");
    return '\'' + w + '\'';
}
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

Result run(const QString &program, const QStringList &args, const QByteArray &input, int timeoutMs)
{
    Result r;
    QTemporaryDir dir;
    if (!dir.isValid())
        return r;
    const auto file = [&](const char *name) { return dir.filePath(QLatin1String(name)); };
    const QString hostDir = hostPath(dir.path());
    const auto host = [&](const char *name) { return shellWord(hostDir + QLatin1Char('/') + QLatin1String(name)); };
    QFile in(file("in"));
    if (!in.open(QIODevice::WriteOnly) || in.write(input) != input.size())
        return r;
    in.close();
    // The test's environment reaches the Unix program, its working folder does not.
    QByteArray script = "cd " + shellWord(hostPath(QDir::currentPath())) + " || exit 1\n" + shellWord(program);
    for (const QString &a : args)
        script += ' ' + shellWord(a);
    // The status is written to rc.tmp and then renamed, so rc never exists half written. Once it
    // appears, the program has ended, and out and err can be read.
    script += " <" + host("in") + " >" + host("out") + " 2>" + host("err") + "\necho $? >" + host("rc.tmp")
              + " && mv " + host("rc.tmp") + ' ' + host("rc") + '\n';
    QFile s(file("run.sh"));
    if (!s.open(QIODevice::WriteOnly) || s.write(script) != script.size())
        return r;
    s.close();
    if (!QProcess::startDetached(localPath(QStringLiteral("/bin/sh")), {hostDir + QStringLiteral("/run.sh")}))
        return r;
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(file("rc"))) {
        // On a timeout the result keeps its defaults: finished false, exitCode -1, no output.
        if (clock.hasExpired(timeoutMs))
            return r;
        QThread::msleep(20);
    }
    r.finished = true;
    r.exitCode = readAll(file("rc")).trimmed().toInt();
    r.out = readAll(file("out"));
    r.err = readAll(file("err"));
    return r;
}

#else

QString hostPath(const QString &path) { return path; }
QString localPath(const QString &path) { return path; }

Result run(const QString &program, const QStringList &args, const QByteArray &input, int timeoutMs)
{
    Result r;
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted())
        return r;
    if (!input.isEmpty())
        p.write(input);
    // Closed even without input, so a program that reads to the end of its input does not wait
    // forever.
    p.closeWriteChannel();
    r.finished = p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit;
    r.exitCode = r.finished ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

#endif

} // namespace HostProcess
