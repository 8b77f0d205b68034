/*
 * Turns the arguments after the order's name into one TabulateOptions, or raises veltra::Error at
 * the first mistake. parse declares the options of both orders in a single parser, refuses those
 * of the other order, answers a help request, then copies and checks the values. An absent option
 * leaves its field as TabulateOptions starts it. What depends on the server, such as the session's
 * date format, is left for the run. The help texts are written by hand and have to follow parse.
 */
#include "vnmvadar/tabulate_options.h"

#include "platform/error.h"

#include <QCommandLineParser>
#include <QFile>
#include <QRegularExpression>

namespace vnmvadar {

using veltra::Error;

namespace {

// Outer blanks are dropped, but the rest must be a whole decimal number that fits an int: " 12 "
// gives 12, while "12x", an empty text and 3000000000 raise the error. Negative numbers pass, so
// limits are for the caller to check.
int number(const QString& text, const QString& option) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok) throw Error(QStringLiteral("%1 necesita un número entero: %2").arg(option, text));
    return n;
}

// The memo's lines as the form sends them: joined by CR LF.
QString memoText(const QString& text) {
    // CR LF pairs are reduced first, or each would count as two line breaks. One final line end is
    // dropped and further ones stay: "a", LF, "b", LF becomes "a", CR LF, "b", while "a", LF, LF
    // keeps one CR LF.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n'))) t.chop(1);
    return t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

}  // namespace

QString usage() {
    return QStringLiteral(
        "Uso: vnmvadar <orden> [opciones]\n"
        "\n"
        "Órdenes:\n"
        "  tabulate   ejecuta la tabulación de pagos (Virevevo de Zevez) en el servidor de aplicaciones\n"
        "             y descarga los archivos generados\n"
        "  retry      reintenta lo pendiente de un proceso que terminó con errores: sus rangos fallidos\n"
        "             o no iniciados y sus correos no enviados\n"
        "\n"
        "vnmvadar tabulate --help y vnmvadar retry --help muestran las opciones; vnmvadar --version, la "
        "versión.\n");
}

// Nothing ties this text to the parser, so an option that is added, renamed or given another
// default has to be changed here too.
QString TabulateOptionsParser::help() {
    return QStringLiteral(
        "Uso: vnmvadar tabulate --user USUARIO [opciones]\n"
        "\n"
        "Ejecuta lo mismo que el botón Aceptar de la forma de tabulación de pagos: inicia sesión en el\n"
        "servidor de aplicaciones, selecciona los contratos de la empresa con movimientos en el rango de\n"
        "fechas, arma el documento JSON de parámetros, ejecuta \"GenerarReporte\" en hilos paralelos con "
        "una\n"
        "barra de progreso y descarga los archivos del servidor en --out.\n"
        "\n"
        "Sesión:\n"
        "  --server SERV:PUERTO   servidor de aplicaciones (por omisión 127.0.0.1:7250)\n"
        "  --protocol P           DCOM (directo, por omisión), HTTP o HTTPS (a través del puente)\n"
        "  --alias NOMBRE         alias de conexión de la base de datos (por omisión VELTRA)\n"
        "  --user USUARIO         usuario de la aplicación (obligatorio)\n"
        "  --company N            empresa (por omisión 1)\n"
        "  --user-type C|D|A      tipo de usuario: C normal, D supervisor, A auditor (por omisión C)\n"
        "  --password-file ARCH   lee la clave de la primera línea del archivo\n"
        "\n"
        "  La clave nunca se da en la línea de órdenes: se toma de la variable de entorno VELTRA_PASSWORD,\n"
        "  de --password-file o, en una terminal, se pregunta sin mostrarla.\n"
        "\n"
        "Parámetros:\n"
        "  --from FECHA           fecha inicial, aaaa-mm-dd o en el formato corto de fecha de la sesión\n"
        "  --to FECHA             fecha final; sin --from ni --to, el mes del último movimiento de la "
        "empresa\n"
        "  --types LETRAS         tipos de nómina (por omisión NVDACXEP): N Normal, V Vacaciones,\n"
        "                         D Definitiva, A Adicional, C Cesantías, X Primas Extralegales,\n"
        "                         E Extranómina, P Primas\n"
        "  --source FUENTE        acumulados (por omisión) o prenomina\n"
        "  --prototype N          prototipo para excluir conceptos (por omisión el de la empresa)\n"
        "  --no-prototype         no excluye conceptos\n"
        "  --mail-subject TEXTO   envía los desprendibles por correo con este asunto\n"
        "  --mail-text TEXTO      mensaje del correo\n"
        "  --mail-text-file ARCH  mensaje del correo, leído de un archivo UTF-8\n"
        "  --salario-dia          calcula el salario por día (se guarda en el archivo de parámetros)\n"
        "  --no-salario-dia       no lo calcula; sin ninguna de las dos, vale lo guardado\n"
        "\n"
        "Selección de empleados:\n"
        "  --where \"CAMPO CRITERIO\"  criterio de la selección para un campo, como en la grilla del\n"
        "                         diálogo de selección; puede repetirse. Ejemplos: \"COD_EMPL >= 1005\",\n"
        "                         \"NOM_EMPL ANA%\", \"COD_CCOS 10\", \"COD_EMPL IN (1005, 1007)\",\n"
        "                         \"FEC_INGR between '2020-01-01' and '2020-12-31'\"\n"
        "  --query NOMBRE         consulta guardada del diálogo de selección "
        "(c:\\Veltra\\Consultas\\TFrmNmVadar)\n"
        "\n"
        "Salida:\n"
        "  --out CARPETA          descarga aquí los archivos generados y borra la carpeta del servidor;\n"
        "                         sin ella, los archivos quedan en el servidor\n"
        "  --overwrite            reemplaza en --out los archivos de los mismos nombres; sin ella, el\n"
        "                         proceso no los reemplaza y termina con error\n"
        "  --workers N            hilos del proceso en el servidor (por omisión los que permite la sesión;\n"
        "                         nunca más que ellos)\n"
        "  --stall-seconds N      segundos sin ninguna respuesta del servidor tras los que el proceso\n"
        "                         se abandona con error (por omisión VELTRA_STALL_TIMEOUT_S, o 120)\n"
        "  --debug                el servidor devuelve su bitácora de desarrollo\n"
        "  -h, --help             muestra esta ayuda\n"
        "\n"
        "Ctrl-C pide al servidor que cancele el proceso; un segundo Ctrl-C termina el programa.\n"
        "\n"
        "Estado de salida: 0 proceso terminado exitosamente, 1 error (con su mensaje), 2 uso incorrecto\n"
        "o criterio de selección no válido, 130 proceso cancelado.\n");
}

QString TabulateOptionsParser::retryHelp() {
    return QStringLiteral(
        "Uso: vnmvadar retry --run N --user USUARIO [opciones]\n"
        "\n"
        "Termina un proceso de tabulación que terminó con errores: vuelve a ejecutar solo sus rangos\n"
        "fallidos o no iniciados, con los mismos parámetros, la misma selección y los mismos nombres de\n"
        "archivo, envía solo los correos que el servidor de correo no aceptó (un desprendible enviado\n"
        "nunca se envía dos veces) y cierra el proceso completo: el tabulado, el CSV, el resumen y los\n"
        "desprendibles unidos cubren todo el proceso. Solo el usuario que ejecutó el proceso puede\n"
        "reintentarlo, en la misma empresa.\n"
        "\n"
        "  --run N                el número del proceso que mostró vnmvadar tabulate (obligatorio)\n"
        "  --allow-changed        reintenta aunque los movimientos de los rangos pendientes hayan cambiado\n"
        "                         desde el primer intento; sin ella, el reintento se niega\n"
        "\n"
        "Sesión y salida: --server, --protocol, --alias, --user, --company, --user-type, --password-file,\n"
        "--out, --overwrite y --stall-seconds, como en vnmvadar tabulate.\n"
        "\n"
        "Estado de salida: 0 proceso completo, 1 error o algo sigue pendiente (con su mensaje), 2 uso\n"
        "incorrecto.\n");
}

// args starts after the order's name, and retry tells which order it was. A line with two mistakes
// reports only the first one checked. When an option is repeated, value takes the last: --user A
// --user B gives B; only --where collects them all.
TabulateOptions TabulateOptionsParser::parse(const QStringList& args, bool retry) {
    QCommandLineParser p;
    // A value name that is not empty is what makes an option take a value; the switches below are
    // built without one. The description stays empty because Qt's generated help is not used.
    auto value = [](const char* name, const char* valueName) {
        return QCommandLineOption(QString::fromLatin1(name), QString(), QString::fromLatin1(valueName));
    };
    // password is declared only to be refused with its own message further down; left out, it
    // would be reported as an unknown option.
    const QCommandLineOption server = value("server", "SERV:PUERTO"), protocol = value("protocol", "P"),
                             alias = value("alias", "NOMBRE"), user = value("user", "USUARIO"),
                             company = value("company", "N"), userType = value("user-type", "T"),
                             passwordFile = value("password-file", "ARCH"), from = value("from", "FECHA"),
                             to = value("to", "FECHA"), types = value("types", "LETRAS"),
                             source = value("source", "FUENTE"), prototype = value("prototype", "N"),
                             mailSubject = value("mail-subject", "TEXTO"),
                             mailText = value("mail-text", "TEXTO"),
                             mailTextFile = value("mail-text-file", "ARCH"),
                             where = value("where", "CRITERIO"), query = value("query", "NOMBRE"),
                             out = value("out", "CARPETA"), password = value("password", "CLAVE"),
                             workers = value("workers", "N"), stall = value("stall-seconds", "N"),
                             run = value("run", "N");
    const QCommandLineOption noPrototype(QStringLiteral("no-prototype")),
        salarioDia(QStringLiteral("salario-dia")), noSalarioDia(QStringLiteral("no-salario-dia")),
        debug(QStringLiteral("debug")), overwrite(QStringLiteral("overwrite")),
        allowChanged(QStringLiteral("allow-changed")),
        helpOpt(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    // An option missing from this list fails as unknown. A new one that belongs to a single order
    // must also enter the lists checked below, or the other order would accept it in silence.
    p.addOptions({server,       protocol,    alias,     user,         company,     userType,
                  passwordFile, from,        to,        types,        source,      prototype,
                  noPrototype,  mailSubject, mailText,  mailTextFile, salarioDia,  noSalarioDia,
                  where,        query,       out,       debug,        helpOpt,     password,
                  workers,      stall,       overwrite, run,          allowChanged});
    // The parser skips the first element as the program's name, so a filler stands there for both
    // orders; without it the first real argument would be lost. Unlike process, parse does not end
    // the program on a mistake, so the caller can print its own error and help.
    if (!p.parse(QStringList{QStringLiteral("tabulate")} + args)) throw Error(p.errorText());
    // each order takes its own options: a retry runs with the parameters its run was given
    const QList<const QCommandLineOption*> parameters{
        &from,         &to,         &types,        &source, &prototype, &noPrototype, &mailSubject, &mailText,
        &mailTextFile, &salarioDia, &noSalarioDia, &where,  &query,     &workers,     &debug};
    // A retry is checked against the tabulation parameters, a tabulation against --run and
    // --allow-changed. This comes before the help request, so tabulate --run 5 --help is an error.
    for (const QCommandLineOption* o :
         retry ? parameters : QList<const QCommandLineOption*>{&run, &allowChanged})
        if (p.isSet(*o))
            throw Error(
                QStringLiteral("--%1 no es una opción de %2")
                    .arg(o->names().first(), retry ? QStringLiteral("retry") : QStringLiteral("tabulate")));

    TabulateOptions o;
    // Returns ahead of the --user and --run requirements, so help works alone; the caller must
    // look at this field before the others.
    if (p.isSet(helpOpt)) {
        o.help = true;
        return o;
    }
    // Refused outright: a command line is visible to every user of the machine.
    if (p.isSet(password))
        throw Error(QStringLiteral(
            "La clave no se acepta en la línea de órdenes: use VELTRA_PASSWORD, --password-file "
            "o escríbala cuando se pregunte"));
    if (!p.positionalArguments().isEmpty())
        throw Error(QStringLiteral("argumento no reconocido: ") + p.positionalArguments().first());

    if (p.isSet(server)) o.server = p.value(server).trimmed();
    if (p.isSet(protocol)) {
        o.protocol = p.value(protocol).trimmed().toUpper();
        if (o.protocol != QLatin1String("DCOM") && o.protocol != QLatin1String("HTTP") &&
            o.protocol != QLatin1String("HTTPS"))
            throw Error(QStringLiteral("--protocol espera DCOM, HTTP o HTTPS: ") + p.value(protocol));
    }
    if (p.isSet(alias)) o.alias = p.value(alias).trimmed();
    // value gives an empty text for an absent option, so a missing --user and a blank one fail
    // alike, in both orders.
    o.user = p.value(user).trimmed();
    if (o.user.isEmpty()) throw Error(QStringLiteral("falta --user"));
    if (p.isSet(company)) {
        o.company = number(p.value(company), QStringLiteral("--company"));
        // Both ends are allowed: 1 and 32767 pass, 0 and 32768 do not.
        if (o.company < 1 || o.company > 32767)
            throw Error(QStringLiteral("--company necesita un número entre 1 y 32767"));
    }
    if (p.isSet(userType)) {
        o.userType = p.value(userType).trimmed().toUpper();
        if (o.userType != QLatin1String("C") && o.userType != QLatin1String("D") &&
            o.userType != QLatin1String("A"))
            throw Error(QStringLiteral("--user-type espera C, D o A: ") + p.value(userType));
    }
    o.passwordFile = p.value(passwordFile);

    // Dates stay text and are not checked here: they may be in the session's short format, which
    // is known only after the login.
    o.from = p.value(from).trimmed();
    o.to = p.value(to).trimmed();
    if (p.isSet(types)) {
        // Any order, repeats and even no letters pass: nvd becomes NVD, NZ fails on its Z, and a
        // blank value leaves types empty rather than at its default.
        o.types = p.value(types).trimmed().toUpper();
        static const QRegularExpression letters(QStringLiteral("^[NVDACXEP]*$"));
        if (!letters.match(o.types).hasMatch())
            throw Error(QStringLiteral("--types espera letras de N, V, D, A, C, X, E y P: ") +
                        p.value(types));
    }
    if (p.isSet(source)) {
        // The field holds 1 for acumulados and 0 for prenomina, with or without the accent. The
        // accented word needs QStringLiteral, since QLatin1String would read its UTF-8 bytes as
        // two characters.
        const QString s = p.value(source).trimmed().toLower();
        if (s == QLatin1String("acumulados"))
            o.source = 1;
        else if (s == QLatin1String("prenomina") || s == QStringLiteral("prenómina"))
            o.source = 0;
        else
            throw Error(QStringLiteral("--source espera acumulados o prenomina: ") + p.value(source));
    }
    if (p.isSet(prototype) && p.isSet(noPrototype))
        throw Error(QStringLiteral("--prototype y --no-prototype se excluyen"));
    if (p.isSet(prototype)) o.prototype = number(p.value(prototype), QStringLiteral("--prototype"));
    // -1 stands for excluding no concepts, which differs from giving neither option: then the
    // field keeps its initial value and the company's prototype applies.
    if (p.isSet(noPrototype)) o.prototype = -1;
    if (p.isSet(mailSubject)) o.mailSubject = p.value(mailSubject);
    if (p.isSet(mailText) && p.isSet(mailTextFile))
        throw Error(QStringLiteral("--mail-text y --mail-text-file se excluyen"));
    // The subject is tested for presence, not for text, so --mail-subject with an empty value
    // still allows a message. It has to be assigned before this test, or every message would be
    // refused.
    if ((p.isSet(mailText) || p.isSet(mailTextFile)) && !o.mailSubject)
        throw Error(QStringLiteral("el mensaje del correo necesita --mail-subject"));
    if (p.isSet(mailText)) o.mailText = memoText(p.value(mailText));
    if (p.isSet(mailTextFile)) {
        // The file is read during parsing, so an unreadable one ends the program before a password
        // is asked for or a session opened.
        QFile f(p.value(mailTextFile));
        if (!f.open(QIODevice::ReadOnly))
            throw Error(
                QStringLiteral("No se pudo leer el archivo %1: %2").arg(f.fileName(), f.errorString()));
        o.mailText = memoText(QString::fromUtf8(f.readAll()));
    }
    if (p.isSet(salarioDia) && p.isSet(noSalarioDia))
        throw Error(QStringLiteral("--salario-dia y --no-salario-dia se excluyen"));
    // With neither option the field is left untouched, a third state in which the value saved
    // earlier holds.
    if (p.isSet(salarioDia)) o.salarioDia = true;
    if (p.isSet(noSalarioDia)) o.salarioDia = false;

    // Each --where adds one entry, in the order given. The texts are not judged here; one that the
    // selection dialog refuses raises CriterionError during the run, which also ends with 2.
    o.where = p.values(where);
    o.query = p.value(query).trimmed();
    o.out = p.value(out);
    o.overwrite = p.isSet(overwrite);
    if (p.isSet(workers)) {
        // Only the lower limit can be checked here; the upper one is the session's thread count,
        // known after the login.
        o.workers = number(p.value(workers), QStringLiteral("--workers"));
        if (o.workers < 1) throw Error(QStringLiteral("--workers necesita un número mayor que cero"));
    }
    if (p.isSet(stall)) {
        // Without the option the field stays unset, which leaves room for the fallback to
        // VELTRA_STALL_TIMEOUT_S or 120 seconds.
        o.stallSeconds = number(p.value(stall), QStringLiteral("--stall-seconds"));
        if (*o.stallSeconds < 1)
            throw Error(QStringLiteral("--stall-seconds necesita un número mayor que cero"));
    }
    o.debug = p.isSet(debug);
    // A tabulation that names --run was refused above, so run stays unset there. A retry cannot do
    // without it, and 1 is the lowest number taken.
    if (retry) {
        if (!p.isSet(run)) throw Error(QStringLiteral("falta --run"));
        o.run = number(p.value(run), QStringLiteral("--run"));
        if (*o.run < 1) throw Error(QStringLiteral("--run necesita un número mayor que cero"));
        o.allowChanged = p.isSet(allowChanged);
    }
    return o;
}

}  // namespace vnmvadar
