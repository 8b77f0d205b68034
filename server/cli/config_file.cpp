/*
 * Turns a configuration file into command-line words and places them ahead of the words typed, so
 * one parser handles both. merge() picks the file and drops the options the command line already
 * gives; read() does the line parsing and raises errors with the line number. Both rely on
 * switches() to know which options stand without a value.
 */
#include "server/cli/config_file.h"

#include "platform/error.h"
#include "platform/install_dirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace veltra::server {

namespace {

// An option in this set becomes one word; any other becomes two, its name and its value.
const QSet<QString>& switches() {
    static const QSet<QString> s{QStringLiteral("trace"), QStringLiteral("test-functions"),
                                 QStringLiteral("allow-plain-http")};
    return s;
}

// The option a command-line word names, or empty when the word is a value.
QString optionOf(const QString& word) {
    // "--db" and "--db=sqlite:x" both give "db", so either spelling on the command line replaces
    // the file's value.
    if (!word.startsWith(QLatin1String("--"))) return QString();
    return word.mid(2).section(QLatin1Char('='), 0, 0);
}

}  // namespace

QString ConfigFile::defaultFile() {
    // A file named by the environment is returned unchecked, so a wrong path raises an error in
    // read(); the installation's file is optional and skipped when absent.
    const QString env = qEnvironmentVariable("VELTRA_APPSERVER_CONFIG");
    if (!env.isEmpty()) return env;
    const QString dir = install::configDir();
    if (dir.isEmpty()) return QString();
    const QString file = QDir(dir).filePath(QStringLiteral("appserver.conf"));
    return QFileInfo::exists(file) ? file : QString();
}

QStringList ConfigFile::read(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Error(QStringLiteral("No se pudo leer el archivo de configuración %1").arg(file));
    QStringList words;
    int number = 0;
    while (!f.atEnd()) {
        // Counted before blank and comment lines are skipped, so the number matches the one an
        // editor shows.
        ++number;
        const QString text = QString::fromUtf8(f.readLine()).trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#'))) continue;
        // Only the first '=' splits: "alias = A=url" gives the value "A=url". A '#' after a value
        // stays part of it.
        const int eq = text.indexOf(QLatin1Char('='));
        const QString name = (eq < 0 ? text : text.left(eq)).trimmed();
        const QString value = eq < 0 ? QString() : text.mid(eq + 1).trimmed();
        const auto bad = [&](const QString& why) {
            return Error(QStringLiteral("%1, línea %2: %3").arg(file).arg(number).arg(why));
        };
        if (name.isEmpty() || name.startsWith(QLatin1Char('-')) || name == QLatin1String("config") ||
            name == QLatin1String("help"))
            throw bad(QStringLiteral("se esperaba NOMBRE = VALOR"));
        // A switch set to false adds no word at all. A bare "trace" line without a value is
        // refused.
        if (switches().contains(name)) {
            if (value == QLatin1String("true") || value == QLatin1String("yes") ||
                value == QLatin1String("1"))
                words << QStringLiteral("--") + name;
            else if (value != QLatin1String("false") && value != QLatin1String("no") &&
                     value != QLatin1String("0"))
                throw bad(QStringLiteral("%1 espera true o false").arg(name));
            continue;
        }
        if (eq < 0) throw bad(QStringLiteral("%1 necesita un valor").arg(name));
        words << QStringLiteral("--") + name << value;
    }
    return words;
}

QStringList ConfigFile::merge(const QStringList& args) {
    QString file;
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--config")) {
            if (i + 1 >= args.size()) throw Error(QStringLiteral("--config necesita un archivo"));
            file = args[++i];
        } else if (args[i].startsWith(QLatin1String("--config="))) {
            file = args[i].mid(9);
        } else {
            rest << args[i];
        }
    }
    // Help is answered before any file is read, so a broken configuration cannot hide it.
    if (rest.contains(QLatin1String("--help")) || rest.contains(QLatin1String("-h"))) return rest;
    if (file.isEmpty()) file = defaultFile();
    if (file.isEmpty()) return rest;
    // Replacement goes by option name, not by value: one --alias typed drops all the file's alias
    // lines. With "db = A" and "trace = true" in the file, typing "--db B" gives "--trace --db B".
    QSet<QString> given;
    for (const QString& w : rest)
        if (const QString o = optionOf(w); !o.isEmpty()) given.insert(o);
    const QStringList fromFile = read(file);
    QStringList merged;
    for (int i = 0; i < fromFile.size(); ++i) {
        const QString o = optionOf(fromFile[i]);
        const bool hasValue = !switches().contains(o);
        if (!given.contains(o)) {
            merged << fromFile[i];
            // The next index exists because read() adds name and value together.
            if (hasValue) merged << fromFile[i + 1];
        }
        if (hasValue) ++i;
    }
    return merged + rest;
}

}  // namespace veltra::server
