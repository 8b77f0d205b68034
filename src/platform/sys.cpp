#include "platform/sys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <arpa/inet.h>
#include <malloc.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>

namespace veltra::sys {

void ignoreBrokenPipe() {
    std::signal(SIGPIPE, SIG_IGN);
}

void returnLargeBuffers() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

bool writeFileReplacing(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    QTemporaryFile file(QDir(target.absolutePath())
                            .filePath(QLatin1Char('.') + target.fileName() + QStringLiteral(".XXXXXX")));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) return false;
    // rename(2) replaces an existing file in one step; QFile::rename would refuse it
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}

namespace {

bool isSeparator(QChar c) {
    return c == '/' || c == '\\';
}

qsizetype lastSeparator(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (isSeparator(path[i])) return i;
    return -1;
}

// The suite wrote its paths for a file system that ignores letter case: an existing file or folder
// whose name differs only in case is the one meant.
QString resolveCase(const QString& root, const QString& rest) {
    QString path = root;
    const QStringList parts = rest.split('/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString exact = path + '/' + parts[i];
        if (QFileInfo::exists(exact)) {
            path = exact;
            continue;
        }
        const QStringList matches =
            QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QString found;
        for (const QString& m : matches)
            if (m.compare(parts[i], Qt::CaseInsensitive) == 0) found = m;
        if (found.isEmpty()) {
            // nothing there yet: the rest as written
            for (qsizetype j = i; j < parts.size(); ++j) path += '/' + parts[j];
            return path;
        }
        path += '/' + found;
    }
    return path;
}

}  // namespace

QString localAppDataDir() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty()) return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

QString veltraRoot() {
    const QString root = qEnvironmentVariable("VELTRA_ROOT");
    if (!root.isEmpty()) return root;
    return localAppDataDir() + QStringLiteral("/Veltra");
}

QString nativePath(const QString& path) {
    static const QLatin1String prefix("c:\\veltra");
    QString p = path;
    p.replace('\\', '/');
    if (p.size() >= prefix.size() &&
        p.left(prefix.size()).compare(QLatin1String("c:/veltra"), Qt::CaseInsensitive) == 0 &&
        (p.size() == prefix.size() || p[prefix.size()] == '/')) {
        const QString root = veltraRoot();
        const QString rest = p.mid(prefix.size());
        const QStringList parts = rest.split('/', Qt::SkipEmptyParts);
        if (parts.isEmpty()) return rest.isEmpty() ? root : root + '/';
        const QString trailing = rest.endsWith('/') ? QStringLiteral("/") : QString();
        const QString direct = root + '/' + parts.join('/');
        return (QFileInfo::exists(direct) ? direct : resolveCase(root, rest)) + trailing;
    }
    return p;
}

bool forceDirectories(const QString& folder) {
    if (folder.isEmpty()) return false;
    return QDir().mkpath(nativePath(folder));
}

QStringList splitFolderPath(const QString& path) {
    QStringList parts;
    QString cur;
    for (QChar c : path) {
        if (isSeparator(c)) {
            if (!cur.isEmpty()) parts << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.isEmpty()) parts << cur;
    return parts;
}

QString extractFileName(const QString& path) {
    return path.mid(lastSeparator(path) + 1);
}

QString extractFilePath(const QString& path) {
    return path.left(lastSeparator(path) + 1);
}

QString extractFileExt(const QString& path) {
    const QString name = extractFileName(path);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot);
}

QString changeFileExt(const QString& path, const QString& ext) {
    const qsizetype sep = lastSeparator(path);
    const qsizetype dot = path.lastIndexOf('.');
    return (dot > sep ? path.left(dot) : path) + ext;
}

QString userName() {
    char buf[256];
    if (getlogin_r(buf, sizeof buf) == 0 && buf[0]) return QString::fromLocal8Bit(buf);
    for (const char* var : {"USER", "LOGNAME"}) {
        const QString v = qEnvironmentVariable(var);
        if (!v.isEmpty()) return v;
    }
    if (const passwd* pw = getpwuid(geteuid())) return QString::fromLocal8Bit(pw->pw_name);
    return QString();
}

QString computerName() {
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return QString();
    return QString::fromLocal8Bit(buf);
}

QStringList localIPv4Addresses() {
    QStringList out;
    const QByteArray host = computerName().toLocal8Bit();
    if (host.isEmpty()) return out;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;  // one entry per address, not one per socket kind
    addrinfo* list = nullptr;
    if (getaddrinfo(host.constData(), nullptr, &hints, &list) != 0) return out;
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        const auto* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
        if (inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text)) {
            const QString a = QString::fromLatin1(text);
            if (!out.contains(a)) out << a;
        }
    }
    freeaddrinfo(list);
    return out;
}

bool isDebuggerPresent() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine();
        if (line.startsWith("TracerPid:")) return line.mid(10).trimmed().toLongLong() != 0;
    }
    return false;
}

bool openWithDefaultProgram(const QString& path) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return false;
    return QProcess::startDetached(opener, {nativePath(path)});
}

}  // namespace veltra::sys
