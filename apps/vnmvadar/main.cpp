// vnmvadar: the payments tabulation from the command line. `tabulate` runs what the tabulation
// form runs on acceptance, with a terminal progress bar, and downloads the files the server made;
// `retry` finishes a run that ended with errors.
#include "platform/error.h"
#include "platform/sys.h"
#include "process/phase_clock.h"
#include "qbe/criteria_grammar.h"
#include "veltra_build_info.h"
#include "vnmvadar/password_source.h"
#include "vnmvadar/tabulate_options.h"
#include "vnmvadar/tabulation_job.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// Runs one order from its arguments to the exit code; retry only selects the options and help that
// apply. Wrong options end with 2 and the help text, before any password is read.
int tabulate(const QStringList& args, QTextStream& out, QTextStream& err, bool retry = false) {
    using namespace vnmvadar;
    TabulateOptions o;
    const QString help = retry ? TabulateOptionsParser::retryHelp() : TabulateOptionsParser::help();
    try {
        o = TabulateOptionsParser::parse(args, retry);
    } catch (const veltra::Error& e) {
        err << "Error: " << e.message() << "\n\n" << help;
        return 2;
    }
    if (o.help) {
        out << help;
        return 0;
    }
    try {
        SessionValues v;
        v.server = o.server;
        v.protocol = o.protocol;
        v.alias = o.alias;
        v.user = o.user;
        // Reading the password may raise veltra::Error too; inside this try it ends with 1 and a
        // plain message, without the help that a bad option prints.
        v.password = PasswordSource::read(o.passwordFile, o.user);
        v.companyText = o.companyText();
        TabulationJob job(v, o, out);
        const auto rc = job.run();
        // Reached only when run returns; a run that raises leaves no end mark.
        veltra::process::phase("end");
        return rc;
    } catch (const veltra::qbe::CriterionError& e) {
        // a selection the dialog would not accept is the caller's mistake, like a bad option
        out.flush();
        err << "Error: " << TabulationJob::terminalText(e.message()) << "\n";
        return 2;
    } catch (const veltra::Error& e) {
        // What the run already wrote to out is pushed out first, so the error line comes after it.
        out.flush();
        err << "Error: " << TabulationJob::terminalText(e.message()) << "\n";
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before the application object exists, and only as the sole argument; a longer line
    // is treated as an order.
    if (argc == 2 && veltraAsksVersion(argc, argv)) {
        veltraPrintVersion("vnmvadar");
        return 0;
    }
    veltra::sys::ignoreBrokenPipe();
    veltra::sys::returnLargeBuffers();
    veltra::process::phase("start");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vnmvadar"));
    QTextStream out(stdout), err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    // value(0) gives an empty string when there are no arguments. That is a usage error, with the
    // usage on stderr and 2, while a request for help goes to stdout with 0.
    const QString command = args.value(0);
    if (command.isEmpty() || command == QLatin1String("--help") || command == QLatin1String("-h") ||
        command == QLatin1String("help")) {
        if (command.isEmpty()) {
            err << vnmvadar::usage();
            return 2;
        }
        out << vnmvadar::usage() << "\n" << vnmvadar::TabulateOptionsParser::help();
        return 0;
    }
    if (command == QLatin1String("tabulate")) return tabulate(args.mid(1), out, err);
    if (command == QLatin1String("retry")) return tabulate(args.mid(1), out, err, true);
    err << "Orden desconocida: " << command << "\n\n" << vnmvadar::usage();
    return 2;
}
