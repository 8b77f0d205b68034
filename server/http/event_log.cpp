/*
 * Replaces Qt's message handler with one that formats each message and writes it to stderr. The
 * format is one setting for the process, while the session number belongs to a thread: a line
 * carries the one last set on the thread that logged it.
 */
#include "server/http/event_log.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <cstdio>

namespace veltra::server {

namespace {

// Keeps its value until the thread sets another, so a reused thread must go back to 0 or its later
// lines carry the old session.
thread_local int t_session = 0;
std::atomic<bool> json{false};

const char* levelOf(QtMsgType type) {
    switch (type) {
        case QtDebugMsg:
            return "debug";
        case QtInfoMsg:
            return "info";
        case QtWarningMsg:
            return "warning";
        case QtCriticalMsg:
            return "error";
        case QtFatalMsg:
            return "fatal";
    }
    return "info";
}

void write(QtMsgType type, const QMessageLogContext&, const QString& message) {
    const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    // one event, one line: a message's own line breaks would split it
    QString text = message;
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    QByteArray lineText;
    if (json) {
        QJsonObject o{{QStringLiteral("time"), time},
                      {QStringLiteral("level"), QString::fromLatin1(levelOf(type))},
                      {QStringLiteral("message"), text}};
        // Session 0 leaves the key out here, where the text form prints "-".
        if (t_session) o.insert(QStringLiteral("session"), t_session);
        lineText = QJsonDocument(o).toJson(QJsonDocument::Compact);
    } else {
        lineText = (time + QLatin1Char(' ') + QString::fromLatin1(levelOf(type)).toUpper() +
                    QStringLiteral(" sesion=") +
                    (t_session ? QString::number(t_session) : QStringLiteral("-")) + QLatin1Char(' ') + text)
                       .toUtf8();
    }
    lineText += '\n';
    // The line goes out whole in one call: stdio locks the stream per call, and separate writes
    // could mix with another thread's.
    std::fwrite(lineText.constData(), 1, std::size_t(lineText.size()), stderr);
    std::fflush(stderr);
}

}  // namespace

bool parseLogFormat(const QString& name, LogFormat& format) {
    if (name == QLatin1String("text"))
        format = LogFormat::Text;
    else if (name == QLatin1String("json"))
        format = LogFormat::Json;
    else
        return false;
    return true;
}

void installEventLog(LogFormat format) {
    // Set before the handler goes in, so that its first message already has the chosen format.
    json = format == LogFormat::Json;
    qInstallMessageHandler(write);
}

void setLogSession(int number) {
    t_session = number;
}

}  // namespace veltra::server
