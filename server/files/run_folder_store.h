// The folders the server creates for a user's runs, under one root (--files; several servers of
// one database share it), each registered in SV_RUTAS with its user, run and program. The server
// file functions reach only inside these folders, and only the user's own: a path with "..", a
// link that leads out of the folder, a folder of another user or any other place is refused with
// one text that does not tell which.
// Thread-safe: the registry lives in the database; calls work on the connection given.
#pragma once

#include "platform/db/connection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace veltra::server {

class RunFolderStore {
  public:
    static inline const QString kRefused = QStringLiteral("La ruta \"%1\" no está disponible en el servidor");
    // A shelf: a hidden subfolder of a run folder whose files are listed, read and fetched as the
    // folder's own. Files created in one folder by many threads at once wait on each other in the
    // file system; each worker of a run fills a shelf of its own.
    static inline const QString kShelfPrefix = QStringLiteral(".estante_");
    // The shelf of that name in the folder, created when missing; raises veltra::Error.
    static QString shelf(const QString& folder, const QString& name);

    explicit RunFolderStore(const QString& root);  // creates the root (0700) when missing
    const QString& root() const { return root_; }

    // Folders registered longer ago than this are removed, with their registrations, each time a
    // run folder is made: a run that died, or whose files were never fetched, does not keep its
    // folder for ever. 0 keeps every folder.
    RunFolderStore& setRetentionHours(int hours) {
        retentionHours_ = hours;
        return *this;
    }
    // Removes the folders past the retention; answers how many.
    int removeExpired(db::Connection& c) const;

    // A new empty folder for a run of the user, registered; answers its absolute path.
    QString create(db::Connection& c, const QString& user, int run, const QString& program) const;

    // The files of a registered folder of the user and of its shelves (full paths, sorted by file
    // name).
    QStringList list(db::Connection& c, const QString& user, const QString& folder) const;
    QByteArray read(db::Connection& c, const QString& user, const QString& file) const;
    // Files of a registered folder of the user (and its shelves) read in one go, by file name
    // only, in name order from position `from`, until about `budget` bytes are gathered (always
    // at least one file); `next` gets the position to ask for next, -1 when the folder is done.
    // With pieces (offset >= 0), a file larger than the budget comes alone, in pieces of the
    // budget: the first content then starts at byte `offset` of file `from`, and `nextOffset`
    // tells where the next piece of file `next` starts (0: a file from its beginning).
    struct Batch {
        QStringList names;
        QList<QByteArray> contents;
        int next = -1;
        qint64 nextOffset = 0;
    };
    Batch readBatch(db::Connection& c, const QString& user, const QString& folder, int from, qint64 budget,
                    qint64 offset = -1) const;
    // Removes a registered folder of the user with everything in it, and its registration: the
    // folder is gone when this returns, its files are deleted by a thread of their own.
    void remove(db::Connection& c, const QString& user, const QString& folder) const;

  private:
    // The canonical path of the text when it lies inside a folder registered for the user (the
    // folder itself when wantFolder); raises kRefused otherwise. `registered` receives the folder.
    QString resolve(db::Connection& c, const QString& user, const QString& text, bool wantFolder,
                    QString* registered) const;

    QString root_;  // absolute, canonical
    int retentionHours_ = 0;
};

}  // namespace veltra::server
