#include "server/tabulation/shared_selection.h"

#include "platform/error.h"
#include "platform/sys.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace veltra::server::tabulation {

namespace {

constexpr quint32 kMagic = 0x56534c31;  // "VSL1"
// How long a worker waits for the one that runs the statement before running it itself.
constexpr int kWaitMs = 10 * 60 * 1000;

QString digestOf(const QString& sql, const TabulationRequest& request, const SelectionScope& scope) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    QByteArray text;
    QDataStream out(&text, QIODevice::WriteOnly);
    out << sql << request.fecInic << request.fecFina << qint32(request.codProt) << qint32(scope.company)
        << qint32(scope.selectionParams.size());
    for (const data::ParamValue& p : scope.selectionParams)
        out << p.name << qint32(p.dataType) << qint32(p.value.type())
            << (p.value.isEmptyOrNull() ? QString() : p.value.toString());
    h.addData(text);
    return QString::fromLatin1(h.result().toHex().left(32));
}

void write(const QString& path, const SortedSelection& s) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kMagic << qint32(s.rows.size());
    for (int i = 0; i < s.rows.size(); ++i) {
        const ContractRow& c = s.rows[i];
        out << qint32(c.codEmpr) << c.codEmpl << c.nroCont << c.nomEmpl << c.apeEmpl << c.relEmpl
            << qint32(c.codCcos) << c.codCarg << c.nomCarg << qint64(c.sueBasi) << bool(s.ofCompany[i]);
    }
    // when it cannot be written, the others run the statement themselves
    sys::writeFileReplacing(path, bytes);
}

// A kept selection; nothing when the file is missing or unreadable.
std::optional<SortedSelection> read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QDataStream in(&f);
    quint32 magic = 0;
    qint32 count = 0;
    in >> magic >> count;
    if (magic != kMagic || count < 0) return std::nullopt;
    SortedSelection s;
    s.rows.reserve(count);
    s.ofCompany.reserve(count);
    for (int pos = 1; pos <= count; ++pos) {
        ContractRow c;
        qint32 empr = 0, ccos = 0;
        qint64 sueldo = 0;
        bool own = false;
        in >> empr >> c.codEmpl >> c.nroCont >> c.nomEmpl >> c.apeEmpl >> c.relEmpl >> ccos >> c.codCarg >>
            c.nomCarg >> sueldo >> own;
        if (in.status() != QDataStream::Ok) return std::nullopt;
        c.codEmpr = empr;
        c.codCcos = ccos;
        c.sueBasi = sueldo;
        s.rows << std::move(c);
        s.ofCompany << own;
    }
    return s;
}

// The lock of one selection: an exclusive lock on a file, so that it goes with the worker that
// holds it, even when that worker's process dies. The waiters look every few milliseconds: the
// statement takes a fraction of a second, and every worker of the run waits for it.
class SelectionLock {
  public:
    explicit SelectionLock(const QString& path)
        : path_(QFile::encodeName(path)),
          fd_(::open(path_.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)) {}
    // The holder removes the file before it lets go: a worker that waits on it reads the kept
    // selection next, and none is left behind.
    ~SelectionLock() {
        if (locked_) ::unlink(path_.constData());
        if (fd_ >= 0) ::close(fd_);  // releases the lock
    }
    SelectionLock(const SelectionLock&) = delete;
    SelectionLock& operator=(const SelectionLock&) = delete;

    bool tryLock(int timeoutMs) {
        if (fd_ < 0) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        auto pause = std::chrono::milliseconds(1);
        for (;;) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return locked_ = true;
            if (errno != EWOULDBLOCK && errno != EINTR) return false;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(8));
        }
    }

  private:
    QByteArray path_;
    int fd_;
    bool locked_ = false;
};

}  // namespace

QString SharedSelection::directory(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral(".selecciones"));
}

namespace {

// Kept files being written: the run's close waits for them before it removes the run's files.
std::mutex keepingMutex;
std::condition_variable keepingDone;
int keeping = 0;

// Writes the kept file on a thread of its own, holding the lock until it is written: this server's
// workers already have the rows, and the worker that ran the statement goes on at once.
void keepLater(std::unique_ptr<SelectionLock> lock, const QString& path, const SortedSelection& all) {
    {
        const std::lock_guard<std::mutex> g(keepingMutex);
        ++keeping;
    }
    std::thread([lock = std::move(lock), path, all] {
        write(path, all);
        const std::lock_guard<std::mutex> g(keepingMutex);
        --keeping;
        keepingDone.notify_all();
    }).detach();
}

// The whole selection through the folder: kept by another server, or run here, given to the
// workers of this server that wait for it (publish) and then kept.
SortedSelection selectThroughFolder(const QString& base, db::Connection& reader, const QString& sql,
                                    const TabulationRequest& request, const SelectionScope& scope,
                                    const std::function<void(const SortedSelection&)>& publish) {
    const QString path = base + QStringLiteral(".sel");
    if (auto kept = read(path)) return std::move(*kept);
    auto lock = std::make_unique<SelectionLock>(base + QStringLiteral(".lock"));
    const bool locked = lock->tryLock(kWaitMs);
    // the one that held the lock may have left it
    if (locked)
        if (auto kept = read(path)) return std::move(*kept);
    SortedSelection all = ContractSelector::selectAll(reader, sql, request, scope);
    publish(all);
    if (locked) keepLater(std::move(lock), path, all);
    return all;
}

// The selections being made in this process, by the worker that makes each: the others of the
// run wait for its result and take it as it is, with no file to read. An entry lasts while a
// worker holds it; a worker that comes later reads the kept file.
using Result = std::shared_future<std::shared_ptr<const SortedSelection>>;
struct Making {
    std::promise<std::shared_ptr<const SortedSelection>> promise;
    Result result = promise.get_future().share();
};
std::mutex makingMutex;
std::map<QString, std::weak_ptr<Making>> making;

}  // namespace

ContractSelection SharedSelection::select(const QString& folder, int run, db::Connection& reader,
                                          const QString& sql, const TabulationRequest& request, int first,
                                          int last, const SelectionScope& scope) {
    const QString dir = directory(folder);
    if (folder.isEmpty() || run <= 0 || !QDir().mkpath(dir))
        return ContractSelector::select(reader, sql, request, first, last, scope);
    const QString base =
        QDir(dir).filePath(QStringLiteral("%1_%2").arg(run).arg(digestOf(sql, request, scope)));

    std::shared_ptr<Making> entry;
    bool mine = false;
    {
        const std::lock_guard<std::mutex> lock(makingMutex);
        std::erase_if(making, [](const auto& e) { return e.second.expired(); });
        std::weak_ptr<Making>& slot = making[base];
        entry = slot.lock();
        if (!entry) {
            slot = entry = std::make_shared<Making>();
            mine = true;
        }
    }
    // a failed statement fails every worker that waited for it, as it would have failed them
    if (!mine) return ContractSelector::range(*entry->result.get(), first, last);
    bool published = false;
    const auto publish = [&](const SortedSelection& all) {
        entry->promise.set_value(std::make_shared<const SortedSelection>(all));
        published = true;
    };
    try {
        const SortedSelection all = selectThroughFolder(base, reader, sql, request, scope, publish);
        if (!published) publish(all);
        return ContractSelector::range(all, first, last);
    } catch (...) {
        if (!published) entry->promise.set_exception(std::current_exception());
        throw;
    }
}

void SharedSelection::forget(const QString& folder, int run) {
    if (folder.isEmpty() || run <= 0) return;
    {
        std::unique_lock<std::mutex> g(keepingMutex);
        keepingDone.wait(g, [] { return keeping == 0; });
    }
    QDir dir(directory(folder));
    for (const QString& f : dir.entryList({QStringLiteral("%1_*").arg(run)}, QDir::Files | QDir::Hidden))
        dir.remove(f);
}

}  // namespace veltra::server::tabulation
