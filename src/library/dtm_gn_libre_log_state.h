// The private state behind the process log, flag and sequence members of TDtmGnLibre: the
// connections they write on, the direct-mode statements, the rows cached for the next batch, the
// local error list and the flags file. Shared by the dtm_gn_libre_log*, _flags and _sequences
// files only. Belongs to the module's thread, like the module.
#pragma once

#include "library/dtm_gn_libre.h"
#include "platform/db/connection.h"

#include <QFile>
#include <QList>
#include <QStringList>
#include <memory>

namespace veltra::library {

struct TDtmGnLibre::LogState {
    // The caller's connection of the log (not owned) and its driver name.
    db::Connection* logDb = nullptr;
    QString driver;
    QString sqlAppend;
    QString sqlInsert;
    // Rows appended in cache mode and not yet written, in the insert statement's parameter order.
    QList<db::Params> pending;

    // The local error list: the TXT_ERRO of each row, in order.
    QStringList local;

    // DBGnLibre: opened from the settings (owned) or handed in (not owned).
    std::unique_ptr<db::Connection> ownGnLibre;
    db::Connection* gnLibre = nullptr;

    // The flags file and whether the flag insert is prepared.
    std::unique_ptr<QFile> flagsFile;
    // The error text file of GrabarTitulo.
    std::unique_ptr<QFile> errorsFile;
    bool flagInsertReady = false;
};

}  // namespace veltra::library
