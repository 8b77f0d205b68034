/*
 * Sends mail over SMTP with libcurl. When the settings ask for SASL, send first opens a connection
 * just to learn which mechanisms the server offers, picks one by a fixed preference, and then
 * delivers over a second connection. Both use an Exchange, which pairs a curl handle with the
 * shared options and a record of the server's replies. That record supplies the list of mechanisms
 * and also the detail in error texts. Failures are thrown as Error, with those of connection, TLS
 * or login worded as a failure to connect.
 */
#include "platform/mail/smtp_client.h"

#include "platform/error.h"

#include <curl/curl.h>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>
#include <memory>
#include <mutex>

namespace veltra::mail {

namespace {

// libcurl needs its global setup before the first handle, and call_once keeps clients built in
// several threads from running it twice.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;

// curl_slist_append returns the head of the list, usually the pointer already held. The old
// pointer is released first, because reset would otherwise free the list it is about to own. On
// failure the old list is untouched and still owned.
void append(Slist& list, const QByteArray& line) {
    curl_slist* next = curl_slist_append(list.get(), line.constData());
    if (!next) throw Error(QStringLiteral("Sin memoria para el mensaje de correo"));
    list.release();
    list.reset(next);
}

// The server's replies, for the mechanisms it offers and for clearer errors.
int collectReplies(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    // Only lines received from the server are kept, so the commands sent, login included, do not
    // get into the record. The data has no terminating zero, hence the explicit size.
    if (type == CURLINFO_HEADER_IN) static_cast<QByteArray*>(user)->append(data, qsizetype(size));
    return 0;
}

// Picks the mechanisms out of the EHLO reply: "250-AUTH LOGIN PLAIN" loses its code and dash, then
// the word AUTH, and gives LOGIN and PLAIN. The older "AUTH=" form is read the same way.
QStringList authLineMechanisms(const QByteArray& replies) {
    QStringList found;
    for (const QByteArray& raw : replies.split('\n')) {
        QByteArray line = raw.trimmed();
        if (line.size() < 9 || !line.startsWith("250")) continue;
        QByteArray rest = line.mid(4).trimmed();
        if (!rest.toUpper().startsWith("AUTH ") && !rest.toUpper().startsWith("AUTH=")) continue;
        found.clear();  // the announcement after STARTTLS replaces the one before
        for (const QByteArray& m : rest.mid(5).simplified().split(' '))
            if (!m.isEmpty()) found << QString::fromLatin1(m).toUpper();
    }
    return found;
}

// libcurl takes the lowest and highest version in one number, with the highest in the upper bits,
// so the two are joined with OR. Without allowLegacyTls the level is ignored and the minimum is
// TLS 1.2. With it, levels 1 and 2 cap the range at 1.1 and 1.2, and other values allow 1.0 alone.
long sslVersion(const SmtpSettings& s) {
    auto range = [](long min, long max) { return min | max; };
    if (!s.allowLegacyTls) return range(CURL_SSLVERSION_TLSv1_2, CURL_SSLVERSION_MAX_DEFAULT);
    switch (s.tlsLevel) {
        case 1:
            return range(CURL_SSLVERSION_TLSv1_0, CURL_SSLVERSION_MAX_TLSv1_1);
        case 2:
            return range(CURL_SSLVERSION_TLSv1_0, CURL_SSLVERSION_MAX_TLSv1_2);
        default:
            return range(CURL_SSLVERSION_TLSv1_0, CURL_SSLVERSION_MAX_TLSv1_0);
    }
}

// Decides the wording in send: these codes name the host that could not be used, while others pass
// on the failure text alone. A refused login and a rejected certificate count as connection
// failures.
bool isConnectionFailure(CURLcode rc) {
    switch (rc) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_LOGIN_DENIED:
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_AUTH_ERROR:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_GOT_NOTHING:
            return true;
        default:
            return false;
    }
}

QByteArray angleAddress(const QString& address) {
    return "<" + address.trimmed().toUtf8() + ">";
}

// Goes by the suffix alone, without opening the file; an unknown suffix is sent as plain binary.
QByteArray mimeTypeOf(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == "pdf") return "application/pdf";
    if (suffix == "txt" || suffix == "log" || suffix == "csv") return "text/plain";
    if (suffix == "xlsx") return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    if (suffix == "png") return "image/png";
    if (suffix == "jpg" || suffix == "jpeg") return "image/jpeg";
    return "application/octet-stream";
}

}  // namespace

// The order is the choice: earlier names win. It may list mechanisms that cannot be used, because
// chooseSaslMechanism checks each against the supported ones.
const QStringList& saslPreference() {
    static const QStringList order{"CRAM-MD5", "CRAM-SHA1", "DIGEST-MD5", "OTP",
                                   "PLAIN",    "SKEY",      "LOGIN",      "ANONYMOUS"};
    return order;
}

const QStringList& supportedSaslMechanisms() {
    // libcurl speaks no CRAM-SHA1, OTP, SKEY or ANONYMOUS
    static const QStringList supported{"CRAM-MD5", "DIGEST-MD5", "PLAIN", "LOGIN"};
    return supported;
}

// The server's own order plays no part: an offer of "LOGIN PLAIN" gives PLAIN. Empty when the two
// sides share nothing, which send reports as an error.
QString chooseSaslMechanism(const QStringList& offered) {
    for (const QString& m : saslPreference())
        if (supportedSaslMechanisms().contains(m) && offered.contains(m, Qt::CaseInsensitive)) return m;
    return {};
}

// Header lines carry plain ASCII, so other text is wrapped as Base64 of its UTF-8 bytes: "é"
// becomes "=?UTF-8?B?w6k=?=". Control characters also cause wrapping, so a line break in a subject
// cannot start a new header.
QString encodeHeaderWord(const QString& text) {
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() > 126 || c.unicode() < 32) ascii = false;
    if (ascii) return text;
    return "=?UTF-8?B?" + QString::fromLatin1(text.toUtf8().toBase64()) + "?=";
}

SmtpClient::SmtpClient(SmtpSettings settings) : settings_(std::move(settings)) {
    globalInit();
}

namespace {

// The options every exchange with the server shares.
void configure(CURL* c, const SmtpSettings& s, const QByteArray& url, QByteArray& replies,
               char* errorBuffer) {
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // The error buffer and the reply record are used through the addresses given here, whereas
    // libcurl copies the URL.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps libcurl from using signals for its timeouts, which does not work well in a program
    // with threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Zero would mean libcurl's default here and no limit at all for the whole transfer, so both
    // are at least 1. A setting of 60 gives 30 seconds to connect and 60 in all; a setting of 0
    // gives 1 and 1.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(qMax(1, qMin(s.timeoutSeconds, 30))));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(qMax(1, s.timeoutSeconds)));
    // The debug function is called only in verbose mode; without it the replies stay empty and no
    // mechanism would be found.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, collectReplies);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &replies);
    if (s.security == Security::StartTls) {
        // TLS is required, not just tried: a server that does not offer STARTTLS makes the
        // exchange fail instead of going on in clear text.
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(c, CURLOPT_SSLVERSION, sslVersion(s));
        if (!s.caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, s.caFile.toLocal8Bit().constData());
    }
}

// Starts from the detailed message in the buffer, or the general text for the code when the buffer
// is empty.
QString failureText(CURLcode rc, const char* errorBuffer, const QByteArray& replies) {
    QString text = QString::fromUtf8(errorBuffer).trimmed();
    if (text.isEmpty()) text = QString::fromUtf8(curl_easy_strerror(rc));
    // the server's last reply says more than the library's summary (a refused recipient, say)
    QList<QByteArray> lines = replies.trimmed().split('\n');
    if (!lines.isEmpty()) {
        QString last = QString::fromUtf8(lines.last()).trimmed();
        // Replies starting with 4 or 5 are refusals, such as "550 No such user"; others would add
        // nothing. One already quoted in the text is not repeated.
        if (!last.isEmpty() && (last.startsWith('4') || last.startsWith('5')) && !text.contains(last))
            text += " (" + last + ")";
    }
    return text;
}

Error connectionError(const QString& host, const QString& why) {
    return Error("Imposible conectar con el servidor \"" + host + "\"\r" + why);
}

// One exchange with the server: the handle with the shared options, and what the server answered.
struct Exchange {
    // The handle keeps the addresses of this object's members, so an Exchange has to stay where it
    // was built and must not be copied or moved.
    explicit Exchange(const SmtpSettings& s) : handle(curl_easy_init()) {
        if (!handle) throw Error(QStringLiteral("No fue posible iniciar el cliente de correo"));
        url = "smtp://" + s.host.toUtf8() + ":" + QByteArray::number(s.port);
        configure(handle.get(), s, url, replies, errorBuffer);
    }
    CURL* get() const { return handle.get(); }
    QString failure(CURLcode rc) const { return failureText(rc, errorBuffer, replies); }

    Easy handle;
    QByteArray url, replies;
    char errorBuffer[CURL_ERROR_SIZE] = {0};
};

}  // namespace

QStringList SmtpClient::probeMechanisms() {
    Exchange x(settings_);
    // Makes perform stop once the connection is set up, after the EHLO exchange and STARTTLS if it
    // is in use, with no mail sent.
    curl_easy_setopt(x.get(), CURLOPT_CONNECT_ONLY, 1L);
    CURLcode rc = curl_easy_perform(x.get());
    if (rc != CURLE_OK) throw connectionError(settings_.host, x.failure(rc));
    return authLineMechanisms(x.replies);
}

void SmtpClient::send(const Message& message) {
    // Cleared first, so after a failure these do not still describe an earlier message.
    offered_.clear();
    used_.clear();
    QString loginOptions;
    if (settings_.authentication == Authentication::Sasl) {
        offered_ = probeMechanisms();
        used_ = chooseSaslMechanism(offered_);
        if (used_.isEmpty())
            throw connectionError(settings_.host,
                                  "El servidor no ofrece ningún mecanismo de autenticación conocido (" +
                                      offered_.join(' ') + ")");
        // Holds libcurl to the chosen mechanism; left to itself it would pick by its own order.
        loginOptions = "AUTH=" + used_;
    } else if (settings_.authentication == Authentication::Login) {
        used_ = QStringLiteral("LOGIN");
        loginOptions = QStringLiteral("AUTH=LOGIN");
    }

    Exchange c(settings_);

    const QByteArray user = settings_.user.toUtf8(), password = settings_.password.toUtf8();
    const QByteArray options = loginOptions.toUtf8();
    if (settings_.authentication != Authentication::None) {
        curl_easy_setopt(c.get(), CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c.get(), CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(c.get(), CURLOPT_LOGIN_OPTIONS, options.constData());
    }

    const QByteArray from = angleAddress(message.fromAddress);
    curl_easy_setopt(c.get(), CURLOPT_MAIL_FROM, from.constData());
    Slist recipients;
    for (const QString& to : message.to)
        if (!to.trimmed().isEmpty()) append(recipients, angleAddress(to));
    // The list is still null when every address was blank, so this covers an empty list of
    // recipients as well.
    if (!recipients) throw Error(QStringLiteral("El mensaje no tiene destinatarios"));
    // libcurl does not copy this list, nor the headers below, so both must live until perform
    // returns.
    curl_easy_setopt(c.get(), CURLOPT_MAIL_RCPT, recipients.get());

    Slist headers;
    QString fromHeader = message.fromName.trimmed().isEmpty()
                             ? QString::fromUtf8(from)
                             : encodeHeaderWord(message.fromName.trimmed()) + " " + QString::fromUtf8(from);
    append(headers, "From: " + fromHeader.toUtf8());
    QStringList toHeader;
    for (const QString& to : message.to)
        if (!to.trimmed().isEmpty()) toHeader << QString::fromUtf8(angleAddress(to));
    append(headers, "To: " + toHeader.join(", ").toUtf8());
    append(headers, "Subject: " + encodeHeaderWord(message.subject).toUtf8());
    // The C locale gives the English day and month names that mail dates use, whatever the system
    // language.
    append(headers,
           "Date: " +
               QLocale::c().toString(QDateTime::currentDateTime(), "ddd, dd MMM yyyy HH:mm:ss t").toUtf8());
    // The identifier takes the sender's domain, with a fixed name in its place when the address
    // has no "@".
    QString domain = message.fromAddress.section('@', 1).trimmed();
    if (domain.isEmpty()) domain = QStringLiteral("veltra.local");
    append(headers, "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + "@" +
                        domain.toUtf8() + ">");
    curl_easy_setopt(c.get(), CURLOPT_HTTPHEADER, headers.get());

    Mime mime(curl_mime_init(c.get()));
    curl_mimepart* text = curl_mime_addpart(mime.get());
    QByteArray body = message.body.toUtf8();
    // The order matters: every break is first reduced to LF and then expanded, so "a\r\nb\rc" ends
    // up with two CRLF breaks. Expanding first would double the CR of those already complete.
    body.replace("\r\n", "\n").replace('\r', '\n').replace("\n", "\r\n");
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    for (const Attachment& a : message.attachments) {
        QFileInfo info(a.path);
        // Checked while the message is built, so a missing attachment stops the send before the
        // delivery connection is opened.
        if (!info.isFile() || !info.isReadable())
            throw Error("No fue posible leer el archivo adjunto " + a.path);
        curl_mimepart* part = curl_mime_addpart(mime.get());
        const QByteArray path = QFile::encodeName(info.absoluteFilePath());
        const QString shown = a.name.isEmpty() ? info.fileName() : a.name;
        // This records the path, and the content is read during perform, so the file must stay in
        // place until then.
        if (curl_mime_filedata(part, path.constData()) != CURLE_OK)
            throw Error("No fue posible leer el archivo adjunto " + a.path);
        // Set after the file, because curl_mime_filedata puts the file's own name on the part and
        // this replaces it with the one to show.
        curl_mime_filename(part, shown.toUtf8().constData());
        curl_mime_type(part, mimeTypeOf(shown).constData());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(c.get(), CURLOPT_MIMEPOST, mime.get());

    // The delivery itself: connection, login, envelope and content all happen in this call.
    CURLcode rc = curl_easy_perform(c.get());
    if (rc == CURLE_OK) return;
    const QString why = c.failure(rc);
    if (isConnectionFailure(rc)) throw connectionError(settings_.host, why);
    throw Error(why);
}

}  // namespace veltra::mail
