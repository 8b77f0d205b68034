/*
 * Looks for the password in a fixed order: a named file, then VELTRA_PASSWORD, then a prompt if
 * standard input is a terminal. A named file ends the search even when its first line is empty.
 * File and prompt text are cut by firstLine(), while the environment value is taken whole.
 */
#include "vnmvadar/password_source.h"

#include "platform/error.h"

#include <termios.h>
#include <unistd.h>
#include <QFile>
#include <cstdio>

namespace vnmvadar {

using veltra::Error;

namespace {

QString firstLine(const QByteArray& bytes) {
    QByteArray line = bytes;
    const qsizetype end = line.indexOf('\n');
    // Cuts at the first LF, then drops one CR: "abc CR LF def" gives "abc". Text without a line
    // end is kept whole.
    if (end >= 0) line.truncate(end);
    if (line.endsWith('\r')) line.chop(1);
    return QString::fromUtf8(line);
}

// Reads one line from the terminal with echo off; the terminal is put back in every case.
QString prompt(const QString& user) {
    std::fprintf(stderr, "Clave de %s: ", user.toLocal8Bit().constData());
    std::fflush(stderr);
    termios saved{};
    // Fails when standard input is not a terminal; echo is then left alone and nothing is restored
    // below.
    const bool tty = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') line.append(char(c));
    if (tty) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The Enter that ended the line was not echoed either, so the cursor is moved on here.
    std::fputc('\n', stderr);
    return firstLine(line);
}

}  // namespace

QString PasswordSource::fromFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(
            QStringLiteral("No se pudo leer el archivo de la clave %1: %2").arg(path, f.errorString()));
    return firstLine(f.readAll());
}

QString PasswordSource::read(const QString& passwordFile, const QString& user) {
    if (!passwordFile.isEmpty()) return fromFile(passwordFile);
    const QByteArray env = qgetenv("VELTRA_PASSWORD");
    if (!env.isEmpty()) return QString::fromUtf8(env);
    if (isatty(STDIN_FILENO)) return prompt(user);
    throw Error(
        QStringLiteral("No se ha indicado la clave del usuario: use VELTRA_PASSWORD, --password-file o "
                       "ejecute vnmvadar en una terminal"));
}

}  // namespace vnmvadar
