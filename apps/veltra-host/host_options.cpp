/*
 * Turns the command line into the options the host starts with. The session is built in layers:
 * the values remembered by the connection dialog come first and each option given replaces its
 * own. The password comes only from a file or the environment. Wrong input ends in an exception
 * with a text for the user, and a request for help returns early with just the help text.
 */
#include "host_options.h"

#include "connection_dialog.h"
#include "module_catalog.h"

#include <QCommandLineParser>
#include <QFile>
#include <stdexcept>

namespace veltra_host {

namespace {

// The single way out for bad input, so callers have one exception type to catch; its text is
// UTF-8.
[[noreturn]] void refuse(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

// Only line ends are removed, so blanks stay part of the password: "ab c \r\n" gives "ab c ". An
// empty file gives an empty password.
QString firstLine(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("No se puede leer el archivo de la clave: ") + path);
    QString line = QString::fromUtf8(f.readLine());
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return line;
}

}  // namespace

HostOptions HostOptionsParser::parse(const QStringList& arguments) {
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Programa anfitrión de los procesos de VeltrA"));
    p.addHelpOption();
    auto value = [](const char* name, const char* valueName, const char* help) {
        return QCommandLineOption(QLatin1String(name), QString::fromUtf8(help), QLatin1String(valueName));
    };
    const QCommandLineOption server = value("server", "SERV:PUERTO", "servidor de aplicaciones"),
                             protocol = value("protocol", "P", "DCOM, HTTP o HTTPS"),
                             alias = value("alias", "NOMBRE", "alias de conexión de la base de datos"),
                             user = value("user", "USUARIO", "usuario de la aplicación"),
                             company = value("company", "N", "empresa"),
                             module = value("module", "LIBRERIA", "abre este proceso al iniciar"),
                             hyperlink = value("hyperlink", "TEXTO", "parámetro de hipervínculo del proceso"),
                             modules = value("modules", "CARPETA", "carpeta de los procesos"),
                             passwordFile =
                                 value("password-file", "ARCH", "lee la clave de la primera línea"),
                             password = value("password", "CLAVE", "no se acepta");
    p.addOptions(
        {server, protocol, alias, user, company, module, hyperlink, modules, passwordFile, password});
    // Unlike process(), parse() neither prints nor ends the program, which leaves errors and help
    // to the caller. The first argument is taken as the program's name and skipped.
    if (!p.parse(arguments)) refuse(p.errorText());
    if (p.isSet(QStringLiteral("help"))) {
        HostOptions help;
        help.help = p.helpText();
        return help;
    }
    // The option is declared only to be refused here with advice on the alternatives, rather than
    // as an unknown option.
    if (p.isSet(password))
        refuse(
            QStringLiteral("La clave no se acepta en la línea de órdenes: use VELTRA_PASSWORD, "
                           "--password-file o el diálogo de conexión"));

    HostOptions o;
    o.session = ConnectionDialog::remembered();
    if (p.isSet(server)) o.session.server = p.value(server).trimmed();
    if (p.isSet(protocol)) {
        // Converted before the comparison, so "https" is accepted and kept as HTTPS, while the
        // refusal repeats the text as typed.
        o.session.protocol = p.value(protocol).trimmed().toUpper();
        if (o.session.protocol != QLatin1String("DCOM") && o.session.protocol != QLatin1String("HTTP") &&
            o.session.protocol != QLatin1String("HTTPS"))
            refuse(QStringLiteral("--protocol espera DCOM, HTTP o HTTPS: ") + p.value(protocol));
    }
    if (p.isSet(alias)) o.session.alias = p.value(alias).trimmed();
    if (p.isSet(user)) o.session.user = p.value(user).trimmed().toUpper();
    if (p.isSet(company)) {
        bool ok = false;
        o.session.company = p.value(company).trimmed().toInt(&ok);
        // ok tells text that is no number from a real value; "x", "0" and "-3" are all refused,
        // "7" is kept.
        if (!ok || o.session.company <= 0)
            refuse(QStringLiteral("--company espera un número: ") + p.value(company));
    }
    // Only a server or a user counts as giving a session; --company or --alias alone just adjusts
    // the remembered one.
    o.sessionGiven = p.isSet(server) || p.isSet(user);
    // value() is empty for an option not given, so no hyperlink and no module are simply empty
    // strings.
    o.session.hyperlink = p.value(hyperlink);
    o.module = p.value(module);
    o.modulesFolder = p.isSet(modules) ? p.value(modules) : ModuleCatalog::defaultFolder();
    // A file named on the command line wins over the environment, and one that cannot be read is
    // an error instead of a fall back to the variable.
    if (p.isSet(passwordFile))
        o.session.password = firstLine(p.value(passwordFile));
    else
        o.session.password = qEnvironmentVariable("VELTRA_PASSWORD");
    return o;
}

}  // namespace veltra_host
