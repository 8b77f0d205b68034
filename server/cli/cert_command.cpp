/*
 * Makes an EC key pair and a certificate signed with that same key, then writes both as PEM files.
 * certCommand() first settles what can be refused from the command line alone, then whether files
 * may be replaced, and only then calls OpenSSL. The certificate is filled in order: key and names,
 * extensions, signature last. Both PEM texts are complete in memory before a file is opened, so an
 * OpenSSL failure leaves existing files as they were.
 */
#include "server/cli/cert_command.h"

#include "server/cli/command_line.h"

#include "server/files/server_paths.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <functional>
#include <memory>

namespace veltra::server {

namespace {

const char* kHelp =
    "Uso: veltra-appserver cert --host NOMBRE [--host NOMBRE ...] [--out CARPETA] [--days N] [--force]\n"
    "\n"
    "Crea un certificado autofirmado y su clave privada para la primera instalación: appserver.crt y\n"
    "appserver.key en CARPETA (por omisión %1/tls). Cada --host (nombre o dirección IP con que los\n"
    "clientes llaman al servidor) va en el certificado; el primero es su nombre.\n"
    "\n"
    "  --host NOMBRE   nombre o dirección del servidor; puede repetirse\n"
    "  --out CARPETA   carpeta de los dos archivos\n"
    "  --days N        días de validez (por omisión 825)\n"
    "  --force         reemplaza los archivos que ya existan\n"
    "  -h, --help      muestra esta ayuda\n"
    "\n"
    "Después: veltra-appserver serve --tls-cert CARPETA/appserver.crt --tls-key CARPETA/appserver.key,\n"
    "y en cada cliente VELTRA_TLS_CA_FILE=appserver.crt (una copia del certificado, nunca de la clave).\n";

// The deleter is a type, not a stored pointer: integral_constant converts to the function it
// holds, so each handle is released by its own OpenSSL free function on every return path.
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

// The value is text in OpenSSL's extension syntax, such as "critical,CA:TRUE". X509_add_ext stores
// a copy, so the extension made here is freed whether or not it was added.
bool addExtension(X509* cert, X509V3_CTX* ctx, int nid, const QByteArray& value) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value.constData());
    if (!ext) return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

bool writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions mode) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // The mode is set on the open file before the bytes go in, so the key is not written first and
    // restricted afterwards. It also applies to a file that --force replaces.
    f.setPermissions(mode);
    // QFile buffers its writes, so a full disk may show only at the flush; both results count.
    return f.write(bytes) == bytes.size() && f.flush();
}

// Runs an OpenSSL PEM writer against a memory buffer; an empty result means failure. The buffer
// belongs to the BIO and has no closing zero, so the bytes are copied by length before the BIO is
// freed.
QByteArray pem(const std::function<int(BIO*)>& write) {
    Owned<BIO, BIO_free_all> bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1) return QByteArray();
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(n));
}

}  // namespace

// Answers 2 for a usage error, 1 when files already exist or OpenSSL or the disk fails, and 0 when
// both files are written or the help was shown.
int certCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    QCommandLineParser parser;
    const QCommandLineOption host(QStringLiteral("host"), QString(), QStringLiteral("NOMBRE"));
    const QCommandLineOption outDir(QStringLiteral("out"), QString(), QStringLiteral("CARPETA"));
    const QCommandLineOption days(QStringLiteral("days"), QString(), QStringLiteral("N"));
    const QCommandLineOption force(QStringLiteral("force"));
    const QCommandLineOption helpOpt(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({host, outDir, days, force, helpOpt});
    const QString help = QString::fromUtf8(kHelp).arg(serverDataDir());
    // its arguments are refused below, with the missing --host
    if (const auto status =
            CommandLine{QStringLiteral("cert"), help, true}.parse(parser, args, helpOpt, out, err))
        return *status;
    // Blank values are dropped, so --host " " alone counts as a missing host.
    QStringList hosts;
    for (const QString& h : parser.values(host))
        if (!h.trimmed().isEmpty()) hosts << h.trimmed();
    // Starts true so that the default of 825 passes; toInt() turns it false for a text that is not
    // a number.
    bool daysOk = true;
    const int validDays = parser.isSet(days) ? parser.value(days).toInt(&daysOk) : 825;
    if (hosts.isEmpty() || !parser.positionalArguments().isEmpty() || !daysOk || validDays < 1 ||
        validDays > 3650) {
        err << "Error: " << (hosts.isEmpty() ? "falta --host" : "--days espera de 1 a 3650 días") << "\n\n"
            << help;
        return 2;
    }
    // The alternative names are later joined with commas, so "a,DNS:b" would become two entries;
    // the comma is refused here. Colons are let through for IPv6 addresses and the star for
    // wildcard names.
    for (const QString& h : hosts) {
        // the names go into an extension's text: nothing there may add another entry
        for (const QChar ch : h)
            if (!(ch.isLetterOrNumber() || ch == '.' || ch == '-' || ch == ':' || ch == '*')) {
                err << "Error: el nombre \"" << h << "\" no es un nombre de servidor ni una dirección\n";
                return 2;
            }
    }
    const QString dir = parser.isSet(outDir) ? parser.value(outDir) : QDir(serverDataDir()).filePath("tls");
    const QString certFile = QDir(dir).filePath(QStringLiteral("appserver.crt"));
    const QString keyFile = QDir(dir).filePath(QStringLiteral("appserver.key"));
    // Either file is enough to stop: the two are a pair, and a new certificate beside an old key
    // would not match it.
    if (!parser.isSet(force) && (QFile::exists(certFile) || QFile::exists(keyFile))) {
        err << "Error: " << certFile << " o " << keyFile << " ya existe (--force los reemplaza)\n";
        return 1;
    }

    Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
    Owned<X509, X509_free> cert(X509_new());
    if (!key || !cert) {
        err << "Error: OpenSSL no pudo crear la clave\n";
        return 1;
    }
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7f;  // a positive serial
    // The number is only a carrier: BN_to_ASN1_INTEGER writes into the serial object the
    // certificate already owns.
    Owned<BIGNUM, BN_free> bn(BN_bin2bn(serial, sizeof serial, nullptr));
    // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get()));
    // Validity starts an hour ago, so a client whose clock runs slightly behind still accepts the
    // certificate. The end counts from now: 825 days are 71,280,000 seconds, and the limit of 3650
    // days still fits a 32-bit long.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), long(validDays) * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    // This name is owned by the certificate: entries added to it change the subject directly, and
    // it must not be freed here.
    X509_NAME* name = X509_get_subject_name(cert.get());
    const QByteArray cn = hosts.first().toUtf8();
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Veltra"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    // Issuer equal to subject makes the certificate its own authority. The name is copied, so this
    // has to follow the entries above.
    X509_set_issuer_name(cert.get(), name);
    QStringList alt;
    for (const QString& h : hosts)
        alt << (QHostAddress().setAddress(h) ? QStringLiteral("IP:") : QStringLiteral("DNS:")) + h;
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject. The "hash" key identifier below is computed from
    // its public key, which must therefore already be set.
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    // CA:TRUE and keyCertSign let clients name this certificate as their CA file; pathlen:0 allows
    // no further authority beneath it. The first failure stops the chain.
    const bool extended =
        addExtension(cert.get(), &ctx, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
        addExtension(cert.get(), &ctx, NID_key_usage, "critical,digitalSignature,keyCertSign") &&
        addExtension(cert.get(), &ctx, NID_ext_key_usage, "serverAuth") &&
        addExtension(cert.get(), &ctx, NID_subject_key_identifier, "hash") &&
        addExtension(cert.get(), &ctx, NID_subject_alt_name, alt.join(QLatin1Char(',')).toUtf8());
    // The signature covers the names, dates and extensions, so nothing may change after it.
    // X509_sign answers the signature's size, hence the test for zero or less.
    if (!extended || X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) {
        err << "Error: OpenSSL no pudo firmar el certificado\n";
        return 1;
    }
    // No cipher or passphrase is passed, so the server can load the key unattended; its protection
    // is the owner-only file mode.
    const QByteArray keyPem = pem([&](BIO* b) {
        return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    const QByteArray certPem = pem([&](BIO* b) { return PEM_write_bio_X509(b, cert.get()); });
    // The certificate is readable by everyone because clients need a copy; the key is not.
    if (!QDir().mkpath(dir) || keyPem.isEmpty() || certPem.isEmpty() ||
        !writeFile(keyFile, keyPem, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        !writeFile(certFile, certPem,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::ReadOther)) {
        err << "Error: no se pudieron escribir " << certFile << " y " << keyFile << "\n";
        return 1;
    }
    out << "Certificado: " << certFile << "\nClave privada: " << keyFile << "\n"
        << "Válido " << validDays << " días para " << hosts.join(QStringLiteral(", ")) << "\n";
    return 0;
}

}  // namespace veltra::server
