#include "server/files/run_folder_store.h"

#include "platform/datetime.h"
#include "platform/error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

namespace veltra::server {

using data::FieldType;

namespace {

// A user code as a folder name: letters and digits only.
QString folderName(const QString& user) {
    // "nom_01" becomes "NOM01". Different codes can end up with the same folder name, so ownership
    // is decided by the SV_RUTAS rows in `resolve`, not by this name.
    QString out;
    for (QChar ch : user.trimmed().toUpper())
        if (ch.isLetterOrNumber() && ch.unicode() < 128) out += ch;
    // A code with no usable character still needs a folder below the root; an empty name would put
    // its runs in the root itself.
    return out.isEmpty() ? QStringLiteral("_") : out;
}

// The added slash keeps siblings apart: "/srv/files2/a" starts with "/srv/files" but is not inside
// it. Both paths must already be canonical, as this only compares text.
bool inside(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// Opens a path below the root one name at a time, following no link at any level: a folder of the
// root replaced by a link (to another user's folder, or anywhere) is not reached. The descriptor,
// or -1.
int openBeneath(const QString& root, const QString& path, bool folder) {
    if (!path.startsWith(root + QLatin1Char('/'))) return -1;
    int at = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const QStringList parts = path.mid(root.size() + 1).split(QLatin1Char('/'));
    for (int i = 0; at >= 0 && i < parts.size(); ++i) {
        const bool last = i == parts.size() - 1;
        if (parts[i].isEmpty()) {
            ::close(at);
            return -1;
        }
        const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (!last || folder ? O_DIRECTORY : 0);
        const int next = ::openat(at, QFile::encodeName(parts[i]).constData(), flags);
        ::close(at);
        at = next;
    }
    if (at < 0) return -1;
    struct stat st {};
    if (::fstat(at, &st) != 0 || (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))) {
        ::close(at);
        return -1;
    }
    return at;
}

// Removed folders wait here (no user folder is named with a dot) while a thread deletes them:
// a run leaves thousands of files, and the client that removes its folder need not wait for that.
const QString kTrash = QStringLiteral(".borrar");

// The path is captured by value because the detached thread outlives the caller. Nobody waits for
// it or learns of a failure; what remains when the server stops is picked up by the constructor.
void removeLater(const QString& path) {
    std::thread([path] { QDir(path).removeRecursively(); }).detach();
}

// The names of the visible regular files of a folder, sorted, and of the shelves it holds. A link
// is never one of a run's files, so the entry types tell what a resolved path per file would: a
// run folder holds tens of thousands.
void regularFiles(const QString& dir, QStringList& names, QStringList* shelves) {
    // A folder that cannot be opened, or that is itself a link, adds nothing and raises no error,
    // so callers see it as empty.
    const int dirFd =
        ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* d = dirFd < 0 ? nullptr : ::fdopendir(dirFd);
    if (!d) {
        // fdopendir takes over the descriptor only when it succeeds, after which closedir closes
        // it; on failure it must be closed here.
        if (dirFd >= 0) ::close(dirFd);
        return;
    }
    const int fd = ::dirfd(d);
    const QByteArray shelfPrefix = RunFolderStore::kShelfPrefix.toLatin1();
    // readdir promises no order; `runFiles` does the sorting.
    while (const dirent* e = ::readdir(d)) {
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN) {  // file systems that do not keep the type in the entry
            struct stat st {};
            // The link itself is examined, not its target, so a link stays DT_UNKNOWN and is left
            // out below.
            if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (e->d_name[0] == '.') {  // hidden: a file being written, never a run's file; or a shelf
            // Shelves are looked for only among dot names, so the shelf prefix has to begin with a
            // dot.
            if (shelves && type == DT_DIR &&
                qstrncmp(e->d_name, shelfPrefix.constData(), shelfPrefix.size()) == 0)
                *shelves << QFile::decodeName(e->d_name);
            continue;
        }
        if (type == DT_REG) names << QFile::decodeName(e->d_name);
    }
    ::closedir(d);
}

struct RunFile {
    QString name, path;
};

// A folder's change time in nanoseconds, which an entry added or removed moves on and no one can
// set back (a modification time can be); -1 when it cannot be read.
qint64 changed(const QString& dir) {
    struct stat st {};
    if (::stat(QFile::encodeName(dir).constData(), &st) != 0) return -1;
    return qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

// The listing of a run folder, kept while the folder and its shelves stay as they were: a download
// asks for the folder batch after batch, and listing and sorting a run of 100,000 contracts' files
// for each batch made the download grow with the square of the files.
struct Listing {
    QList<qint64> stamps;  // the folder's and its shelves' change times
    std::vector<RunFile> files;
};
std::mutex listingsMutex;
QHash<QString, Listing> listings;

// A run folder's files by name, sorted, each with its path: the folder's own and its shelves'.
// A name found twice is the folder's own, or the first shelf's.
std::vector<RunFile> runFiles(const QString& dir) {
    QStringList names, shelves;
    regularFiles(dir, names, &shelves);
    shelves.sort();
    QList<qint64> stamps{changed(dir)};
    for (const QString& shelf : shelves) stamps << changed(dir + QLatin1Char('/') + shelf);
    {
        const std::lock_guard lock(listingsMutex);
        const auto it = listings.constFind(dir);
        if (it != listings.cend() && it->stamps == stamps) return it->files;
    }
    std::vector<RunFile> out;
    for (const QString& n : names) out.push_back({n, dir + QLatin1Char('/') + n});
    for (const QString& shelf : shelves) {
        const QString at = dir + QLatin1Char('/') + shelf;
        QStringList inShelf;
        regularFiles(at, inShelf, nullptr);
        for (const QString& n : inShelf) out.push_back({n, at + QLatin1Char('/') + n});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const RunFile& a, const RunFile& b) { return a.name < b.name; });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const RunFile& a, const RunFile& b) { return a.name == b.name; }),
              out.end());
    // kept only once every folder is a second old: a file added within the clock's granularity of
    // this listing could leave a folder's time unchanged
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000000;
    const bool settled =
        std::all_of(stamps.cbegin(), stamps.cend(), [&](qint64 t) { return t >= 0 && now - t > 1000000000; });
    if (settled) {
        const std::lock_guard lock(listingsMutex);
        if (listings.size() >= 16) listings.clear();
        listings.insert(dir, Listing{stamps, out});
    }
    return out;
}

// A listed file, read without following a link put in its place since the listing: `length`
// bytes from `offset` (-1: to its end); size gets the file's whole size.
QByteArray readRegular(const QString& path, qint64 offset = 0, qint64 length = -1, qint64* size = nullptr) {
    const auto failed = [&] {
        return Error(QStringLiteral("No se pudo leer el archivo \"%1\"").arg(QFileInfo(path).fileName()));
    };
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw failed();
    struct stat st {};
    QByteArray data;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        if (size) *size = qint64(st.st_size);
        const qint64 start = std::clamp<qint64>(offset, 0, qint64(st.st_size));
        const qint64 rest = qint64(st.st_size) - start;
        data.resize(qsizetype(length < 0 ? rest : std::min(length, rest)));
        qsizetype done = 0;
        while (ok && done < data.size()) {
            const ssize_t n =
                ::pread(fd, data.data() + done, size_t(data.size() - done), off_t(start + done));
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += n;
        }
    }
    ::close(fd);
    if (!ok) throw failed();
    return data;
}

// The folder's registration and what the database keeps of the runs written into it (their
// ranges and mails): all of it goes with the folder.
void forgetRegistration(db::Connection& c, const QString& registered) {
    const db::Params folder{{QStringLiteral("RUTA"), FieldType::String, registered}};
    // the children first: a registration is never left without its runs' rows gone
    for (const QString& table : {QStringLiteral("SV_EJRAN"), QStringLiteral("SV_EJCOR")})
        c.execute(
            QStringLiteral("DELETE FROM %1 WHERE ID_EJEC IN (SELECT ID_EJEC FROM SV_EJECU WHERE RUT_SERV = "
                           ":RUTA)")
                .arg(table),
            folder);
    c.execute(QStringLiteral("DELETE FROM SV_EJECU WHERE RUT_SERV = :RUTA"), folder);
    c.execute(QStringLiteral("DELETE FROM SV_RUTAS WHERE RUT_SERV = :RUTA"), folder);
}

qint64 fileSize(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_size) : 0;
}

}  // namespace

// An existing shelf is accepted, so asking twice gives the same path. Only one level is created:
// the run folder must already exist.
QString RunFolderStore::shelf(const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(kShelfPrefix + name);
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        throw Error(QStringLiteral("No se pudo crear la carpeta \"%1\" en el servidor").arg(path));
    return path;
}

RunFolderStore::RunFolderStore(const QString& root) {
    QDir().mkpath(root);
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Resolved after creation because a missing path has no canonical form; an empty result
    // therefore also reveals that mkpath failed.
    root_ = QFileInfo(root).canonicalFilePath();
    if (root_.isEmpty())
        throw Error(QStringLiteral("No se pudo crear la carpeta de archivos del servidor %1").arg(root));
    // what an earlier server left in the trash when it stopped
    const QDir trash(QDir(root_).filePath(kTrash));
    for (const QString& left : trash.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        removeLater(trash.filePath(left));
}

int RunFolderStore::removeExpired(db::Connection& c) const {
    if (retentionHours_ <= 0) return 0;
    const Variant before = Variant::date(dt::now() - double(retentionHours_) / 24.0);
    const data::Packet old = c.select(QStringLiteral("SELECT RUT_SERV FROM SV_RUTAS WHERE FEC_CREA < :ANTES"),
                                      {{QStringLiteral("ANTES"), FieldType::DateTime, before}});
    int removed = 0;
    for (const VariantArray& r : old.rows) {
        const QString registered = r[0].toString().trimmed();
        const QString dir = QDir::cleanPath(registered);
        // only folders of this store reached without a link, never the store itself
        const int fd = dir.startsWith(root_ + QLatin1Char('/')) ? openBeneath(root_, dir, true) : -1;
        if (fd >= 0) ::close(fd);
        if (fd >= 0) {
            const QString trash =
                QDir(QDir(root_).filePath(kTrash))
                    .filePath(QStringLiteral("%1_%2")
                                  .arg(QFileInfo(dir).fileName())
                                  .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')));
            QDir().mkpath(QDir(root_).filePath(kTrash));
            if (QDir().rename(dir, trash))
                removeLater(trash);
            else
                QDir(dir).removeRecursively();
        }
        forgetRegistration(c, registered);
        ++removed;
    }
    return removed;
}

QString RunFolderStore::create(db::Connection& c, const QString& user, int run,
                               const QString& program) const {
    removeExpired(c);
    const QString userDir = QDir(root_).filePath(folderName(user));
    QDir().mkpath(userDir);
    // Run 42 at 09:30:00 on 11 June 2024 gives "42_20240611093000_" and eight hexadecimal digits,
    // so a run number repeated within one second still gets its own folder.
    const QString name = QStringLiteral("%1_%2_%3")
                             .arg(run)
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")))
                             .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    const QString path = QDir(userDir).filePath(name);
    if (!QDir().mkpath(path))
        throw Error(QStringLiteral("No se pudo crear la carpeta del proceso en el servidor"));
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const Variant now = Variant::date(dt::now());
    c.execute(
        QStringLiteral(
            "INSERT INTO SV_RUTAS (RUT_SERV, COD_USUA, RMT_IPRO, COD_PROG, FEC_CREA, ACT_USUA, ACT_HORA, "
            "ACT_ESTA) VALUES (:RUTA, :USUA, :RUN, :PROG, :AHORA, :USUA, :AHORA, 'A')"),
        {{QStringLiteral("RUTA"), FieldType::String, canonical},
         {QStringLiteral("USUA"), FieldType::String, user.trimmed()},
         {QStringLiteral("RUN"), FieldType::Integer, run},
         {QStringLiteral("PROG"), FieldType::String, program.left(8)},
         {QStringLiteral("AHORA"), FieldType::DateTime, now}});
    return canonical;
}

QString RunFolderStore::resolve(db::Connection& c, const QString& user, const QString& text, bool wantFolder,
                                QString* registered) const {
    const auto refused = [&] { return Error(kRefused.arg(text)); };
    QString path = QString(text).replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) throw refused();
    for (const QString& part : path.split(QLatin1Char('/')))
        if (part == QLatin1String("..") || part == QLatin1String(".")) throw refused();
    path = QDir::cleanPath(path);
    const int fd = openBeneath(root_, path, wantFolder);
    if (fd < 0) throw refused();
    ::close(fd);
    const QString canonical = path;  // no link on the way: the path is its own canonical form

    const data::Packet p =
        c.select(QStringLiteral("SELECT RUT_SERV FROM SV_RUTAS WHERE UPPER(RTRIM(COD_USUA)) = :USUA"),
                 {{QStringLiteral("USUA"), FieldType::String, user.trimmed().toUpper()}});
    for (const VariantArray& r : p.rows) {
        // as registered: a folder replaced by a link since then no longer names its target
        const QString folder = QDir::cleanPath(r[0].toString().trimmed());
        if (folder.isEmpty() || !inside(folder, root_)) continue;
        if (wantFolder ? canonical == folder : canonical.startsWith(folder + QLatin1Char('/'))) {
            if (registered) *registered = r[0].toString().trimmed();
            return canonical;
        }
    }
    throw refused();
}

QStringList RunFolderStore::list(db::Connection& c, const QString& user, const QString& folder) const {
    const QString dir = resolve(c, user, folder, true, nullptr);
    QStringList out;
    for (const RunFile& f : runFiles(dir)) out << f.path;
    return out;
}

QByteArray RunFolderStore::read(db::Connection& c, const QString& user, const QString& file) const {
    const QString path = resolve(c, user, file, false, nullptr);
    const int fd = openBeneath(root_, path, false);
    QFile f;
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) ::close(fd);
        throw Error(QStringLiteral("No se pudo leer el archivo \"%1\"").arg(file));
    }
    return f.readAll();
}

RunFolderStore::Batch RunFolderStore::readBatch(db::Connection& c, const QString& user, const QString& folder,
                                                int from, qint64 budget, qint64 offset) const {
    const QString dir = resolve(c, user, folder, true, nullptr);
    const std::vector<RunFile> files = runFiles(dir);
    const bool pieces = offset >= 0;
    Batch b;
    qint64 gathered = 0;
    int i = std::max(0, from);
    for (; i < int(files.size()) && (b.names.isEmpty() || gathered < budget); ++i) {
        const QString& path = files[size_t(i)].path;
        const qint64 start = i == from && pieces ? offset : 0;
        // a file larger than a batch: alone, in pieces, so that neither side holds it whole
        if (pieces && fileSize(path) - start > budget) {
            if (!b.names.isEmpty()) break;
            qint64 size = 0;
            b.contents << readRegular(path, start, budget, &size);
            b.names << files[size_t(i)].name;
            if (start + b.contents.back().size() < size) {
                b.next = i;
                b.nextOffset = start + b.contents.back().size();
                return b;
            }
            gathered += b.contents.back().size();
            continue;
        }
        b.contents << readRegular(path, start);
        b.names << files[size_t(i)].name;
        gathered += b.contents.back().size();
    }
    b.next = i < int(files.size()) ? i : -1;
    return b;
}

void RunFolderStore::remove(db::Connection& c, const QString& user, const QString& folder) const {
    QString registered;
    const QString dir = resolve(c, user, folder, true, &registered);
    // Moved out of sight at once and deleted behind the answer; in place when it cannot move.
    const QString trash = QDir(root_).filePath(kTrash);
    QDir().mkpath(trash);
    const QString moved =
        QDir(trash).filePath(QStringLiteral("%1_%2")
                                 .arg(QFileInfo(dir).fileName())
                                 .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')));
    if (QDir().rename(dir, moved))
        removeLater(moved);
    else if (!QDir(dir).removeRecursively())
        throw Error(QStringLiteral("No se pudo eliminar la carpeta \"%1\" del servidor").arg(folder));
    forgetRegistration(c, registered);
}

}  // namespace veltra::server
