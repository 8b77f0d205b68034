/*
 * Turns the arguments of `serve` into an AppConfig, or into a request for help. parse() declares
 * the options, lets Qt split the arguments, then checks the values one group at a time and derives
 * the defaults that depend on the machine or on other options. A value that fails a check raises
 * Error with a message for the operator, and the half-filled result is dropped. The order matters
 * in one place: the connection pool is sized from the number of workers, so that has to be settled
 * first.
 */
#include "server/app/serve_options.h"

#include "platform/error.h"
#include "server/files/server_paths.h"

#include <QCommandLineParser>
#include <QLocale>

#include <algorithm>
#include <thread>

namespace veltra::server {

namespace {

// Both limits are allowed values. toInt() fails on empty text, on trailing characters as in "30m"
// and on numbers too large for an int, so these get the same message as a value out of range. The
// option's name serves the message alone.
int number(const QString& text, const QString& option, int min, int max) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < min || n > max)
        throw Error(QStringLiteral("%1 necesita un número entre %2 y %3").arg(option).arg(min).arg(max));
    return n;
}

// SERVIDOR:PUERTO, [IPv6]:PUERTO.
void hostAndPort(const QString& text, const QString& option, QString& host, int& port) {
    // The last colon is the separator because an IPv6 address has colons of its own: [::1]:7250
    // splits into [::1] and 7250, and the brackets are then removed to leave ::1.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    // Refuses text without a colon (-1) and text with no host before it, such as ":7250" (0).
    if (colon <= 0) throw Error(option + QStringLiteral(" espera SERVIDOR:PUERTO"));
    host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // Port 0 passes, as it asks for a free port. A missing port, as in "localhost:", fails in
    // number(), whose message then begins "El puerto de --listen".
    port = number(text.mid(colon + 1), QStringLiteral("El puerto de ") + option, 0, 65535);
}

}  // namespace

// The defaults and ranges in this text are written by hand, so a change to a limit in parse() or
// to a default in AppConfig needs the same change here. The two values at the end are filled in by
// one arg() call, which replaces both places in a single pass: a "%2" inside the database URL
// would stay as it is.
QString ServeOptions::help() {
    return QStringLiteral(
               "Uso: veltra-appserver serve [--db URL] [--alias NOMBRE=URL ...] [--listen SERVIDOR:PUERTO]\n"
               "                            [--tls-cert ARCHIVO --tls-key ARCHIVO] [--files CARPETA]\n"
               "                            [--idle-minutes N] [--workers N] [--db-connections N]\n"
               "                            [--ping-allow SERVIDOR] [--locale NOMBRE] [--trace]\n"
               "                            [--test-functions] [--statement-seconds N] [--max-rows N]\n"
               "                            [--max-answer-mb N] [--max-statement-mb N] [--retention-hours "
               "N]\n"
               "                            [--allow-plain-http] [--public-url URL] "
               "[--trust-forwarded-host]\n"
               "                            [--metrics-listen SERVIDOR:PUERTO] [--log-format text|json]\n"
               "                            [--config ARCHIVO] [--allow-legacy-tls]\n"
               "\n"
               "Atiende a los programas de la suite por HTTP(S) hasta recibir SIGTERM o SIGINT.\n"
               "\n"
               "  --db URL              base de datos por omisión (%1)\n"
               "  --alias NOMBRE=URL    base de datos del alias de conexión NOMBRE; puede repetirse. Con "
               "algún\n"
               "                        --alias, solo se admiten los alias dados; sin ninguno, todo inicio "
               "de\n"
               "                        sesión va a la base de --db\n"
               "  --listen SERV:PUERTO  dirección en que escucha (por omisión 127.0.0.1:7250; puerto 0: uno "
               "libre)\n"
               "  --tls-cert ARCHIVO    certificado (PEM) para HTTPS; requiere --tls-key\n"
               "  --tls-key ARCHIVO     clave privada (PEM) del certificado\n"
               "  --allow-plain-http    admite HTTP sin cifrar en una dirección que no es local (detrás de\n"
               "                        un proxy que cifra); sin él, tal --listen sin --tls-cert no arranca\n"
               "  --metrics-listen SERV:PUERTO\n"
               "                        dirección propia de /metrics y /health (sin ella, en la de "
               "--listen)\n"
               "  --log-format FORMATO  registro en la salida de errores: text (por omisión) o json\n"
               "  --config ARCHIVO      archivo de configuración con las mismas opciones, una por línea\n"
               "                        (NOMBRE = VALOR); la línea de órdenes prevalece. Por omisión\n"
               "                        VELTRA_APPSERVER_CONFIG o, instalado, /etc/veltra/appserver.conf\n"
               "  --files CARPETA       carpeta de los archivos de los procesos (por omisión %2/files)\n"
               "  --idle-minutes N      minutos sin llamadas tras los que vence una sesión (por omisión 30)\n"
               "  --workers N           hilos por proceso que se anuncian al cliente, 1 a 20 (por omisión "
               "los\n"
               "                        núcleos del servidor, hasta 8)\n"
               "  --db-connections N    conexiones con cada base de datos, 2 a 500 (por omisión 4 por hilo "
               "y\n"
               "                        al menos 20, y la mitad para las sentencias de los clientes)\n"
               "  --ping-allow SERVIDOR servidor de la red interna que PingServicio puede consultar; puede\n"
               "                        repetirse (sin él, solo direcciones públicas)\n"
               "  --locale NOMBRE       formato de los números de desprendibles, tabulados y resúmenes\n"
               "                        (por omisión VELTRA_LOCALE o es_CO: 1.407.467,00)\n"
               "  --trace               anuncia al cliente que el servidor traza sus procesos\n"
               "  --statement-seconds N tiempo límite de cada consulta de los clientes y de la selección\n"
               "                        de un proceso, en segundos (por omisión 180)\n"
               "  --max-rows N          filas que puede devolver una consulta de los clientes (por omisión\n"
               "                        100000)\n"
               "  --max-answer-mb N     megabytes que puede ocupar la respuesta de una consulta de los\n"
               "                        clientes (por omisión 64)\n"
               "  --max-statement-mb N  megabytes que una consulta de los clientes en SQLite puede hacer\n"
               "                        crecer el servidor (por omisión 256)\n"
               "  --retention-hours N   las carpetas de procesos de más de N horas se borran al crear otra\n"
               "                        (por omisión 168; 0 las conserva)\n"
               "  --allow-legacy-tls    permite TLS 1.0 y 1.1 con el servidor de correo a las empresas cuyo\n"
               "                        VER_TLSS los pide (sin ella esos correos no se envían)\n"
               "  --public-url URL      dirección con que los clientes llegan al servidor, para la\n"
               "                        descripción (WSDL) de sus servicios SOAP (por omisión, donde "
               "escucha)\n"
               "  --trust-forwarded-host toma esa dirección del X-Forwarded-Host de un balanceador\n"
               "  --test-functions      registra la función de proceso de prueba \"Procesar\"; con\n"
               "                        VELTRA_PRUEBA_FALLA_POSICION=N, el rango de la tabulación que\n"
               "                        contiene el registro N falla en su primer intento\n"
               "  -h, --help            muestra esta ayuda\n"
               "\n"
               "En PostgreSQL las sentencias de los clientes se ejecutan con el rol veltra_lector, que el "
               "servidor\n"
               "crea y al que da permisos de lectura; su clave, si la necesita, se toma de la variable de\n"
               "entorno VELTRA_PG_READER_PASSWORD.\n")
        .arg(defaultDatabaseUrl(), serverDataDir());
}

// Expects the arguments that follow the word `serve`, without the program's name. Fields whose
// option is absent mostly keep the value AppConfig gives them; the database, the workers, the
// pool, the locale and the reader's password have rules of their own below.
ServeOptions::Parsed ServeOptions::parse(const QStringList& args) {
    QCommandLineParser parser;
    // A value name as third argument is what makes an option take a value; those declared with a
    // name alone are flags. The descriptions are empty because help() holds the text shown to the
    // user.
    const QCommandLineOption db(QStringLiteral("db"), QString(), QStringLiteral("URL"));
    const QCommandLineOption alias(QStringLiteral("alias"), QString(), QStringLiteral("NOMBRE=URL"));
    const QCommandLineOption listen(QStringLiteral("listen"), QString(), QStringLiteral("SERVIDOR:PUERTO"));
    const QCommandLineOption cert(QStringLiteral("tls-cert"), QString(), QStringLiteral("ARCHIVO"));
    const QCommandLineOption key(QStringLiteral("tls-key"), QString(), QStringLiteral("ARCHIVO"));
    const QCommandLineOption files(QStringLiteral("files"), QString(), QStringLiteral("CARPETA"));
    const QCommandLineOption idle(QStringLiteral("idle-minutes"), QString(), QStringLiteral("N"));
    const QCommandLineOption workers(QStringLiteral("workers"), QString(), QStringLiteral("N"));
    const QCommandLineOption connections(QStringLiteral("db-connections"), QString(), QStringLiteral("N"));
    const QCommandLineOption pingAllow(QStringLiteral("ping-allow"), QString(), QStringLiteral("SERVIDOR"));
    const QCommandLineOption trace(QStringLiteral("trace"));
    const QCommandLineOption locale(QStringLiteral("locale"), QString(), QStringLiteral("NOMBRE"));
    const QCommandLineOption statementSeconds(QStringLiteral("statement-seconds"), QString(),
                                              QStringLiteral("N"));
    const QCommandLineOption maxRows(QStringLiteral("max-rows"), QString(), QStringLiteral("N"));
    const QCommandLineOption maxAnswer(QStringLiteral("max-answer-mb"), QString(), QStringLiteral("N"));
    const QCommandLineOption publicUrl(QStringLiteral("public-url"), QString(), QStringLiteral("URL"));
    const QCommandLineOption trustForwarded(QStringLiteral("trust-forwarded-host"));
    const QCommandLineOption maxStatement(QStringLiteral("max-statement-mb"), QString(), QStringLiteral("N"));
    const QCommandLineOption retention(QStringLiteral("retention-hours"), QString(), QStringLiteral("N"));
    const QCommandLineOption tests(QStringLiteral("test-functions"));
    const QCommandLineOption plain(QStringLiteral("allow-plain-http"));
    const QCommandLineOption metricsListen(QStringLiteral("metrics-listen"), QString(),
                                           QStringLiteral("SERVIDOR:PUERTO"));
    const QCommandLineOption logFormat(QStringLiteral("log-format"), QString(), QStringLiteral("FORMATO"));
    const QCommandLineOption legacyTls(QStringLiteral("allow-legacy-tls"));
    // Declared like any other option, so that a request for help comes back to the caller in
    // Parsed::help.
    const QCommandLineOption helpOpt(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    // A new option has to be added to this list as well as declared above, or the parser rejects
    // it as unknown.
    parser.addOptions(
        {db,        alias,       listen,         cert,      key,    files,         idle,
         workers,   connections, pingAllow,      trace,     locale, tests,         statementSeconds,
         maxRows,   maxAnswer,   maxStatement,   retention, plain,  metricsListen, logFormat,
         legacyTls, publicUrl,   trustForwarded, helpOpt});
    // Qt takes the first entry as the program's name and skips it, so "serve" fills that place and
    // the first real argument is not lost. parse() reports a failure through errorText(), whereas
    // process() would print it and end the program itself.
    if (!parser.parse(QStringList{QStringLiteral("serve")} + args)) throw Error(parser.errorText());

    Parsed out;
    // Comes before the checks of values, so `--help --workers 99` still answers with the help. An
    // unknown option has already failed above.
    if (parser.isSet(helpOpt)) {
        out.help = true;
        return out;
    }
    // All input comes through options, so a stray word, often a value whose option was forgotten,
    // is refused and not silently ignored.
    if (!parser.positionalArguments().isEmpty())
        throw Error(QStringLiteral("argumento no reconocido: ") + parser.positionalArguments().first());
    AppConfig& c = out.config;
    c.databaseUrl = parser.isSet(db) ? parser.value(db) : defaultDatabaseUrl();
    // The first '=' separates name and URL, so the URL may contain more of them: A=x?y=1 gives A
    // and x?y=1. A repeated name is not refused here; both pairs are kept in the order given.
    for (const QString& a : parser.values(alias)) {
        const int eq = a.indexOf(QLatin1Char('='));
        // Refuses a missing '=', an empty name and an empty URL. The message quotes the text
        // before the '=' and leaves out what follows, since a URL can carry a password.
        if (eq <= 0 || eq == a.size() - 1)
            throw Error(QStringLiteral("--alias espera NOMBRE=URL: ") + a.section(QLatin1Char('='), 0, 0));
        c.aliases << qMakePair(a.left(eq).trimmed(), a.mid(eq + 1).trimmed());
    }
    if (parser.isSet(listen))
        hostAndPort(parser.value(listen), QStringLiteral("--listen"), c.listenHost, c.listenPort);
    if (parser.isSet(metricsListen))
        hostAndPort(parser.value(metricsListen), QStringLiteral("--metrics-listen"), c.metricsHost,
                    c.metricsPort);
    // Recorded here without being judged against the address; that decision belongs to
    // checkListen.
    c.allowPlainHttp = parser.isSet(plain);
    if (parser.isSet(logFormat)) {
        out.logFormat = parser.value(logFormat);
        if (out.logFormat != QLatin1String("text") && out.logFormat != QLatin1String("json"))
            throw Error(QStringLiteral("--log-format espera text o json"));
    }
    // True when exactly one of the two is given: a certificate is of no use without its key, nor a
    // key without its certificate.
    if (parser.isSet(cert) != parser.isSet(key))
        throw Error(QStringLiteral("--tls-cert y --tls-key van juntas"));
    c.tlsCertFile = parser.value(cert);
    c.tlsKeyFile = parser.value(key);
    c.filesDir = parser.value(files);
    // The upper limit is 1440 minutes, one day.
    if (parser.isSet(idle))
        c.idleMinutes = number(parser.value(idle), QStringLiteral("--idle-minutes"), 1, 24 * 60);
    // Past about 8 a run's workers wait on each other (the selection, the writes of their progress)
    // more than they gain, and each one holds a reader connection of the pool.
    c.workers = parser.isSet(workers) ? number(parser.value(workers), QStringLiteral("--workers"), 1, 20)
                                      : int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    // Comes after the workers because the default pool depends on them. hardware_concurrency() may
    // answer 0 when it cannot tell; the clamp above makes that 1, so the pool is sized for at
    // least one worker.
    if (parser.isSet(connections)) {
        c.pool.readWrite = number(parser.value(connections), QStringLiteral("--db-connections"), 2, 500);
        // Integer division rounds down: 25 connections give 12 readers, and the smallest value
        // allowed, 2, gives 1.
        c.pool.readOnly = qMax(1, c.pool.readWrite / 2);
    } else {
        // Each worker holds a reader and a writer for its whole call: room for two runs' workers
        // at once, or the last workers of a run wait for the first ones to end.
        c.pool.readOnly = qMax(c.pool.readOnly, 2 * c.workers);
        // Uses the reader count just computed, so the two lines cannot change places. With 8
        // workers there are at least 16 readers and 32 read-write connections; larger defaults in
        // AppConfig are kept.
        c.pool.readWrite = qMax(c.pool.readWrite, 2 * c.pool.readOnly);
    }
    c.pingAllowed = parser.values(pingAllow);
    c.allowLegacyTls = parser.isSet(legacyTls);
    // The upper limit is 86400 seconds, one day.
    if (parser.isSet(statementSeconds))
        c.statementSeconds =
            number(parser.value(statementSeconds), QStringLiteral("--statement-seconds"), 1, 24 * 3600);
    if (parser.isSet(maxRows))
        c.maxRows = number(parser.value(maxRows), QStringLiteral("--max-rows"), 1, 100000000);
    // The option counts megabytes and the field bytes: 64 becomes 67108864.
    if (parser.isSet(maxAnswer))
        c.maxAnswerBytes =
            qint64(number(parser.value(maxAnswer), QStringLiteral("--max-answer-mb"), 1, 1024)) * 1024 * 1024;
    if (parser.isSet(publicUrl)) c.publicUrl = parser.value(publicUrl);
    c.trustForwardedHost = parser.isSet(trustForwarded);
    // Widened to 64 bits before multiplying: the largest value, 16384 MB, is 17179869184 bytes,
    // which a 32-bit int cannot hold.
    if (parser.isSet(maxStatement))
        c.maxStatementMemoryBytes =
            qint64(number(parser.value(maxStatement), QStringLiteral("--max-statement-mb"), 16, 16384)) *
            1024 * 1024;
    // Zero is allowed here because it means that the folders are kept. The upper limit is 8784
    // hours, 366 days.
    if (parser.isSet(retention))
        c.retentionHours = number(parser.value(retention), QStringLiteral("--retention-hours"), 0, 24 * 366);
    c.trace = parser.isSet(trace);
    // The option comes first, then VELTRA_LOCALE, then AppConfig's default. The default replaces a
    // variable that is not set, not one that is set but empty.
    const QString localeName =
        parser.isSet(locale) ? parser.value(locale) : qEnvironmentVariable("VELTRA_LOCALE", c.locale);
    // QLocale raises no error for a name it does not know but falls back to the C locale. Getting
    // C for any name but "C" therefore means it was not recognised: es_CO passes, and so does a
    // plain C. The check covers a name from the environment too.
    if (QLocale(localeName).language() == QLocale::C && localeName != QLatin1String("C"))
        throw Error(QStringLiteral("--locale no reconoce el idioma \"%1\"").arg(localeName));
    c.locale = localeName;
    c.testFunctions = parser.isSet(tests);
    // Read from the environment and offered as no option, because a command line can be seen in
    // the system's list of processes.
    c.readerPassword = qEnvironmentVariable("VELTRA_PG_READER_PASSWORD");
    return out;
}

}  // namespace veltra::server
