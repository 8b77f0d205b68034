/*
 * Produces an open, logged-in connection to an application server. With no address given, the
 * constructor builds a demo database in the temporary folder, launches a server process on it, and
 * learns the password and the address from what the two runs print; otherwise it takes both from
 * the choice. The two paths meet in login, which reads address_ and password_, so they must be set
 * before it runs. A failed start or a refused login raises Error out of the constructor.
 */
#include "demo_server.h"

#include "platform/error.h"
#include "platform/rpc/server_registry.h"
#include "platform/variant.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

namespace gallery {

using veltra::Error;
using veltra::Variant;
using veltra::VariantArray;

DemoServer::DemoServer(const ServerChoice& choice) : company_(choice.company) {
    if (choice.address.isEmpty()) {
        startOwn(choice.appserver);
    } else {
        address_ = choice.address;
        password_ = choice.password;
    }
    login(choice);
}

DemoServer::~DemoServer() {
    // The connection goes while its server still runs. Members are destroyed in reverse order, so
    // process_ ends before dir_ deletes the folder holding the database.
    conn_.reset();
    if (process_) {
        process_->terminate();
        if (!process_->waitForFinished(10000)) process_->kill();
    }
}

void DemoServer::startOwn(const QString& appserver) {
    if (!dir_.isValid()) throw Error(QStringLiteral("No se pudo crear la carpeta temporal"));
    const QString db = QStringLiteral("sqlite:") + dir_.filePath(QStringLiteral("veltra.db"));
    // init prints the generated password once; it is read from its output, never passed in
    QProcess init;
    init.start(appserver, {QStringLiteral("init"), QStringLiteral("--db"), db, QStringLiteral("--demo"),
                           QStringLiteral("--employees"), QStringLiteral("60")});
    // waitForFinished is also false when the program could not be started, so a wrong path ends
    // here too.
    if (!init.waitForFinished(120000) || init.exitCode() != 0)
        throw Error(QStringLiteral("No se pudo crear la base de demostración con %1: %2")
                        .arg(appserver, QString::fromUtf8(init.readAllStandardError())));
    // The password is the run of non-blanks after this Spanish text, so the wording printed by
    // init must stay in step with the pattern.
    static const QRegularExpression marker(QStringLiteral("no se volverá a mostrar\\): (\\S+)"));
    const auto m = marker.match(QString::fromUtf8(init.readAllStandardOutput()));
    if (!m.hasMatch()) throw Error(QStringLiteral("init no dio la clave de demostración"));
    password_ = m.captured(1);

    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system pick a free port; the real one is known only from the server's
    // output.
    process_->start(
        appserver, {QStringLiteral("serve"), QStringLiteral("--db"), db, QStringLiteral("--alias"),
                    QStringLiteral("VELTRA=") + db, QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                    QStringLiteral("--files"), dir_.filePath(QStringLiteral("files"))});
    static const QRegularExpression listening(QStringLiteral("escuchando en (?:https?://)?(\\S+)"));
    QString out;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000) {
        // A wait of 500 ms without output is normal while the process runs; only silence from an
        // ended process stops the loop before its 30 s.
        if (!process_->waitForReadyRead(500) && process_->state() != QProcess::Running) break;
        out += QString::fromUtf8(process_->readAll());
        const auto l = listening.match(out);
        if (l.hasMatch()) {
            address_ = l.captured(1);
            return;
        }
    }
    throw Error(QStringLiteral("El servidor de aplicaciones no arrancó:\n") + out);
}

void DemoServer::login(const ServerChoice& c) {
    conn_ = std::make_unique<veltra::rpc::DCOMConnection>(QStringLiteral("DCOMGaleria"));
    conn_->setComputerName(address_);
    conn_->setServerGUID(QString::fromLatin1(veltra::rpc::ServerRegistry::kModuleClassId));
    conn_->Open();
    const VariantArray in{Variant(c.alias),
                          Variant(c.user),
                          Variant(password_),
                          Variant(QStringLiteral("C")),
                          Variant(c.company),
                          Variant(QStringLiteral("VNmVadar")),
                          Variant(QStringLiteral("127.0.0.1")),
                          Variant(QStringLiteral("DCOM"))};
    // ProgramLogin takes its values by position. Anything but 0 is a refusal, whose text, if there
    // is one, comes back in args[2].
    VariantArray args{Variant(in), Variant(), Variant(QString())};
    if (conn_->AppServer().invoke(QStringLiteral("ProgramLogin"), args).toInt() != 0)
        throw Error(QStringLiteral("Error al iniciar sesión: ") +
                    (args[2].isEmptyOrNull() ? QString() : args[2].toString()));
    password_.fill(QLatin1Char(' '));
}

}  // namespace gallery
