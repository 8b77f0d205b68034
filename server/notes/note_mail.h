// The alert mail of a note, sent by the server on the client's request: the note (GN_NOTAS) and
// its files (GN_NFILE) by form and number, the SMTP settings of the default company of the
// company master, the sending user's name, mailbox and mailbox password (DatosUsuario; a
// protected password is opened by the general-functions library with the installation's key),
// and the mailbox of the note's alternate user (GetMailUsuar). The password never leaves this
// object. Attached files live on the user's machine: the client sends their contents, and only
// files listed for the note are attached.
// One NoteMail per request thread; send() blocks for the SMTP exchange.
#pragma once

#include "platform/db/connection.h"
#include "platform/fmt.h"
#include "platform/mail/smtp_client.h"

#include <QByteArray>
#include <QString>

namespace veltra::server::notes {

struct NoteMailSettings {
    QString keyFile;  // the installation's key, for the general-functions library; empty: its default
    QString caFile;   // trusted roots for the SMTP server's certificate; empty: the system's
    int timeoutSeconds = 60;
    // TLS 1.0 and 1.1 for the companies whose VER_TLSS asks for them (serve --allow-legacy-tls);
    // without it those companies' mail is not sent.
    bool allowLegacyTls = false;
};

// How a mail request ended, as the notes form reports it.
enum class NoteMailStage {
    Sent,
    NothingToSend,  // the sender has neither mailbox nor password: nothing sent, nothing said
    Settings,       // the company master's settings are missing: an error of the save
    Connection,     // reading the sender, the library, connecting or logging in: a plain message
    Sending,        // the message could not be sent: the send failure's box
};

struct NoteMailOutcome {
    NoteMailStage stage = NoteMailStage::Sent;
    QString errorClass;
    QString message;
};

struct NoteFile {
    QString path;  // as stored in GN_NFILE.RUT_FILE
    QByteArray content;
};

struct SenderData {
    QString name, mailbox, password;
    bool found = false;  // a mailbox or a password was found
};

class NoteMail {
  public:
    NoteMail(db::Connection& c, NoteMailSettings settings) : c_(c), settings_(std::move(settings)) {}

    // Mails note `number` of `form` from `user`'s mailbox; never raises.
    NoteMailOutcome send(const QString& user, const QString& form, int number, const QList<NoteFile>& files,
                         const fmt::FormatSettings& format);

    // Raises veltra::Error ("No fue posible encontrar la librería de funciones generales de
    // Veltra HCM." when a protected password needs the missing library).
    SenderData DatosUsuario(const QString& pStCodUsua);
    QString GetMailUsuar(const QString& pStCodUsua);
    // The stored password as the general-functions library opens it; a text without the grave
    // accent is the password itself.
    QString openPassword(const QString& stored) const;

    // The body of the message for the note's values and its files (name, description).
    static QString body(const QString& alertDate, const QString& priority, const QStringList& lines,
                        const QString& text, const QList<QPair<QString, QString>>& files);
    static QString priorityName(const QString& code);  // "Alta", "Media", "Baja"
    // Why a company's TLS level cannot be used without the legacy versions; empty when it can.
    static QString legacyTlsRefusal(int level, bool allowLegacyTls);

  private:
    db::Connection& c_;
    NoteMailSettings settings_;
};

}  // namespace veltra::server::notes
