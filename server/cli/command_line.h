// The part every command of veltra-appserver shares before it runs: its options parsed, its help
// shown on -h/--help, anything unknown refused with the help. Answers the exit status when the
// command ends there (0 for the help, 2 for a usage error); nothing when it is to run.
#pragma once

#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>
#include <optional>

namespace veltra::server {

struct CommandLine {
    QString command;  // "init", "migrate", ...
    QString help;     // the command's help text
    bool positionalAllowed = false;

    std::optional<int> parse(QCommandLineParser& parser, const QStringList& args,
                             const QCommandLineOption& helpOpt, QTextStream& out, QTextStream& err) const {
        if (!parser.parse(QStringList{command} + args)) {
            err << "Error: " << parser.errorText() << "\n\n" << help;
            return 2;
        }
        if (parser.isSet(helpOpt)) {
            out << help;
            return 0;
        }
        if (!positionalAllowed && !parser.positionalArguments().isEmpty()) {
            err << "Error: argumento no reconocido: " << parser.positionalArguments().first() << "\n\n"
                << help;
            return 2;
        }
        return std::nullopt;
    }
};

}  // namespace veltra::server
