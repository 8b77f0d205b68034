// The modules a host finds in its modules folder: each library comes with a small description
// file "<program>.modulo" (an ini file: section [Modulo], keys Nombre, Programa, Biblioteca) that
// names it for the "Procesos" menu without loading it.
// Pure file reading; main thread.
#pragma once

#include <QList>
#include <QString>

namespace veltra_host {

struct ModuleEntry {
    QString name;     // what the menu shows ("Virevevo de Zevez")
    QString program;  // program code ("VNmVadar")
    QString library;  // absolute path of the library
};

class ModuleCatalog {
  public:
    // The entries of `dir` whose library exists, ordered by name.
    static QList<ModuleEntry> scan(const QString& dir);
    // The folder the host looks in: VELTRA_MODULES_DIR when set, else "modules" beside the
    // program's own folder.
    static QString defaultFolder();
};

}  // namespace veltra_host
