#include "server/notes/note_mail.h"

#include "platform/error.h"
#include "platform/suite_library.h"
#include "platform/sys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace veltra::server::notes {

using data::FieldType;

namespace {

const QString kConnectPrefix = QStringLiteral("Imposible conectar con el servidor ");

QString text(const VariantArray& r, int i) {
    return i < 0 || i >= r.size() || r[i].isEmptyOrNull() ? QString() : r[i].toString().trimmed();
}

int columnOf(const data::Packet& p, const QString& name) {
    for (int i = 0; i < p.fields.size(); ++i)
        if (p.fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

NoteMailOutcome outcome(NoteMailStage stage, const QString& message, const QString& errorClass = {}) {
    return {stage, errorClass, message};
}

}  // namespace

QString NoteMail::priorityName(const QString& code) {
    const QString c = code.trimmed();
    if (c == QLatin1String("0")) return QStringLiteral("Alta");
    if (c == QLatin1String("1")) return QStringLiteral("Media");
    if (c == QLatin1String("2")) return QStringLiteral("Baja");
    return QString();
}

QString NoteMail::legacyTlsRefusal(int level, bool allowLegacyTls) {
    // level 2 reaches TLS 1.2; the others stop at 1.0 or 1.1, which the server uses only when told
    if (allowLegacyTls || level == 2) return QString();
    const QString versions = level == 1 ? QStringLiteral("TLS 1.0 y 1.1") : QStringLiteral("TLS 1.0");
    return QStringLiteral(
               "VER_TLSS = %1 en el Maestro de Empresas pide %2, que este servidor no usa sin "
               "la opción --allow-legacy-tls: el correo no se envió. Ponga VER_TLSS en 2 o "
               "inicie el servidor con --allow-legacy-tls.")
        .arg(level)
        .arg(versions);
}

QString NoteMail::body(const QString& alertDate, const QString& priority, const QStringList& lines,
                       const QString& text, const QList<QPair<QString, QString>>& files) {
    QStringList b{QString()};
    if (!alertDate.isEmpty()) b << QStringLiteral("Fecha: ") + alertDate;
    if (!priority.isEmpty()) b << QStringLiteral("Prioridad: ") + priority;
    b << QString();
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].isEmpty()) b << QStringLiteral("%1: %2").arg(i + 1).arg(lines[i]);
    if (!text.isEmpty()) b << QStringLiteral("Texto: ") << text;
    if (files.isEmpty()) {
        b << QString();
    } else {
        b << QString() << QString();
        for (const auto& [name, description] : files) b << QStringLiteral("Archivo: ") + name << description;
    }
    return b.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString NoteMail::openPassword(const QString& stored) const {
    if (!stored.startsWith(QChar(0x60))) return stored;
    SuiteLibrary lib(QStringLiteral("VOpGnFunci.dll"));
    if (!lib.load())
        throw Error(
            QStringLiteral("No fue posible encontrar la librería de funciones generales de Veltra HCM."));
    const auto unpack = lib.resolve<FstGn_DesempaquetarFn>("FstGn_Desempaquetar");
    const auto decrypt = lib.resolve<FStGn_DesencriptaClaveFn>("FStGn_DesencriptaClave");
    if (!unpack || !decrypt) return stored;
    if (const auto keyFile = lib.resolve<PGnAsignarArchivoClaveFn>("PGnAsignarArchivoClave"))
        keyFile(settings_.keyFile.isEmpty() ? nullptr : QFile::encodeName(settings_.keyFile).constData());
    const QByteArray unpacked = QByteArray(unpack(stored.toUtf8().constData()));
    return QString::fromUtf8(decrypt(unpacked.mid(1).constData()));
}

SenderData NoteMail::DatosUsuario(const QString& pStCodUsua) {
    const data::Packet u = c_.select(QStringLiteral(" SELECT NOM_USUA, USU_MBOX, PAS_MBOX  FROM GN_USUAR  "
                                                    "WHERE (UPPER (COD_USUA) = UPPER (:P_COD_USUA)) "),
                                     {{QStringLiteral("P_COD_USUA"), FieldType::String, pStCodUsua}});
    SenderData s;
    if (u.rows.isEmpty()) return s;
    s.name = text(u.rows[0], 0);
    s.mailbox = text(u.rows[0], 1);
    const QString stored = u.rows[0][2].isEmptyOrNull() ? QString() : u.rows[0][2].toString();
    s.password = openPassword(stored);
    s.found = !s.mailbox.isEmpty() || !s.password.isEmpty();
    return s;
}

QString NoteMail::GetMailUsuar(const QString& pStCodUsua) {
    const data::Packet p =
        c_.select(QStringLiteral(" select usu_mbox  from gn_usuar  where (cod_usua = :P_COD_USUA) "),
                  {{QStringLiteral("P_COD_USUA"), FieldType::String, pStCodUsua}});
    return p.rows.isEmpty() ? QString() : text(p.rows[0], 0);
}

NoteMailOutcome NoteMail::send(const QString& user, const QString& form, int number,
                               const QList<NoteFile>& files, const fmt::FormatSettings& format) {
    data::Packet note;
    try {
        // only a note marked for mail that the user may see: the server is no relay for anything else
        note = c_.select(
            QStringLiteral(
                "SELECT TEM_NOTA, FEC_ALER, PRI_ALER, DES_NOT1, DES_NOT2, DES_NOT3, DES_NOT4, DES_NOT5, "
                "LIT_NOTA, USU_ALTE, COR_ALER FROM GN_NOTAS WHERE RTRIM(FOR_NOTA) = :FORMA AND RMT_NOTA = "
                ":NUM "
                "AND (UPPER(RTRIM(USU_NOTA)) = :USUA OR TIP_ALER = 'G' OR UPPER(RTRIM(USU_ALTE)) = :USUA)"),
            {{QStringLiteral("FORMA"), FieldType::String, form.trimmed()},
             {QStringLiteral("NUM"), FieldType::Integer, number},
             {QStringLiteral("USUA"), FieldType::String, user.trimmed().toUpper()}});
    } catch (const Error& e) {
        return outcome(NoteMailStage::Connection, e.message());
    }
    if (note.rows.isEmpty()) return outcome(NoteMailStage::Connection, QStringLiteral("La nota no existe"));
    const VariantArray& n = note.rows[0];
    if (text(n, 10) != QLatin1String("S")) return outcome(NoteMailStage::NothingToSend, QString());

    // 1. the company master's mail settings
    data::Packet empre;
    try {
        empre = c_.select(QStringLiteral(
            "SELECT SER_CORR,PUE_RTOC,USA_ESSL,\r\nUSA_EXCH,USA_ETLS,USA_GMAI,VER_TLSS\r\nFROM "
            "GN_EMPRE\r\nWHERE EMP_DEFA = 'S'"));
    } catch (const Error& e) {
        return outcome(NoteMailStage::Settings, e.message());
    }
    if (empre.rows.isEmpty())
        return outcome(
            NoteMailStage::Settings,
            QStringLiteral("No se encontró información para envío de correos en el Maestro de Empresas"));
    const int host = columnOf(empre, QStringLiteral("SER_CORR"));
    if (host < 0)
        return outcome(NoteMailStage::Settings,
                       QStringLiteral("No se encontró campo con parametrización de servidor de correo."));
    const VariantArray& e = empre.rows[0];
    mail::SmtpSettings smtp;
    smtp.host = text(e, host);
    if (smtp.host.isEmpty())
        return outcome(NoteMailStage::Settings,
                       QStringLiteral("No se encontró el Servidor de Correos, Verificar Maestro Empresas"));

    mail::Message m;
    try {
        // 2. the sender
        const SenderData sender = DatosUsuario(user);
        if (!sender.found) return outcome(NoteMailStage::NothingToSend, QString());
        // 3. the session starts in clear and is upgraded; the certificate is checked
        const int port = columnOf(empre, QStringLiteral("PUE_RTOC"));
        smtp.port = port >= 0 && !e[port].isEmptyOrNull() ? e[port].toInt() : 25;
        smtp.security = mail::Security::StartTls;
        const QString etls = text(e, columnOf(empre, QStringLiteral("USA_ETLS")));
        const QString gmai = text(e, columnOf(empre, QStringLiteral("USA_GMAI")));
        const int levelColumn = columnOf(empre, QStringLiteral("VER_TLSS"));
        const int level = levelColumn >= 0 && !e[levelColumn].isEmptyOrNull() ? e[levelColumn].toInt() : 0;
        smtp.tlsLevel = level < 0 ? 0 : level;
        smtp.allowLegacyTls = settings_.allowLegacyTls;
        const QString refusal = legacyTlsRefusal(smtp.tlsLevel, settings_.allowLegacyTls);
        if (!refusal.isEmpty()) return outcome(NoteMailStage::Connection, refusal);
        if (etls == QLatin1String("S"))
            smtp.authentication =
                gmai == QLatin1String("S") ? mail::Authentication::None : mail::Authentication::Sasl;
        else
            smtp.authentication = mail::Authentication::Login;
        smtp.user = sender.mailbox;
        smtp.password = sender.password;
        smtp.caFile = settings_.caFile;
        smtp.timeoutSeconds = settings_.timeoutSeconds;

        // 5. the message
        m.subject = text(n, 0);
        m.fromAddress = sender.mailbox;
        m.fromName = sender.name;
        const QString to = GetMailUsuar(text(n, 9));
        if (!to.isEmpty()) m.to << to;
    } catch (const Error& x) {
        return outcome(NoteMailStage::Connection, x.message());
    }

    QList<QPair<QString, QString>> listed;
    QTemporaryDir folder;
    try {
        const data::Packet rows =
            c_.select(QStringLiteral("SELECT RUT_FILE, DES_FILE FROM GN_NFILE WHERE UPPER(RTRIM(FOR_NOTA)) = "
                                     ":FORMA AND RMT_NOTA = :NUM"),
                      {{QStringLiteral("FORMA"), FieldType::String, form.trimmed().toUpper()},
                       {QStringLiteral("NUM"), FieldType::Integer, number}});
        int k = 0;
        for (const VariantArray& r : rows.rows) {
            const QString path = text(r, 0);
            const QString name = sys::extractFileName(path);
            listed << qMakePair(name, text(r, 1));
            const NoteFile* sent = nullptr;
            for (const NoteFile& f : files)
                if (f.path.trimmed() == path) sent = &f;
            if (!sent) throw Error(QStringLiteral("No fue posible leer el archivo adjunto ") + path);
            // each file in a folder of its own: two files may share a name
            const QString dir = folder.filePath(QString::number(++k));
            QDir().mkpath(dir);
            QFile out(QDir(dir).filePath(name));
            if (!out.open(QIODevice::WriteOnly) || out.write(sent->content) != sent->content.size())
                throw Error(QStringLiteral("No fue posible leer el archivo adjunto ") + path);
            m.attachments << mail::Attachment{out.fileName(), name};
        }
    } catch (const Error& x) {
        return outcome(NoteMailStage::Sending, x.message(), QStringLiteral("Error"));
    }

    QStringList lines;
    for (int i = 3; i <= 7; ++i) lines << text(n, i);
    const QString date = n[1].isEmptyOrNull() ? QString() : fmt::dateTimeToStr(n[1].toDateTime(), format);
    m.body = body(date, priorityName(text(n, 2)), lines, n[8].isEmptyOrNull() ? QString() : n[8].toString(),
                  listed);

    // 4 and 6. connect, log in and send; the connection is closed in every case
    try {
        mail::SmtpClient(smtp).send(m);
    } catch (const Error& x) {
        if (x.message().startsWith(kConnectPrefix)) return outcome(NoteMailStage::Connection, x.message());
        return outcome(NoteMailStage::Sending, x.message(), QStringLiteral("Error"));
    }
    return outcome(NoteMailStage::Sent, QString());
}

}  // namespace veltra::server::notes
