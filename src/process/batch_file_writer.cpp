#include "process/batch_file_writer.h"

#include "platform/error.h"
#include "platform/parallel.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace veltra::process {

namespace {

constexpr std::size_t kWaitingBatches = 2;
constexpr int kWriterThreads = 4;

// Reads errno, so it must run before another system call, such as close or unlink, can overwrite
// it.
QString systemText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Starts the file's writeback without waiting for it: by the time the download ends most of it is
// on disk, and making the folder durable waits for little.
void startWriteback(int fd) {
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

// A write may take only part of the data: if 4096 of 10000 bytes go out, the next round sends 5904
// from offset 4096. An interrupted call is repeated, while a result of 0 counts as failure so the
// loop cannot spin.
bool writeAll(int fd, const QByteArray& content) {
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// An unnamed file of the folder, linked in under its name once written: one entry added to a
// folder that may hold tens of thousands, and no half-written file under the name. False when
// the file system cannot do it or the name exists (the caller then writes and renames).
bool linkWhole(const QByteArray& folder, const QByteArray& path, const QByteArray& content, bool writeback,
               QString& error) {
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool linked = false;
    if (!writeAll(fd, content)) {
        error = systemText();
    } else {
        if (writeback) startWriteback(fd);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        linked = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0;
    }
    ::close(fd);
    return linked;
}

}  // namespace

BatchFileWriter::BatchFileWriter(QString folder) : folder_(std::move(folder)) {
    thread_ = std::thread([this] { work(); });
}

BatchFileWriter::~BatchFileWriter() {
    finish();
}

void BatchFileWriter::add(QStringList names, QList<QByteArray> contents, bool firstContinues,
                          bool lastUnfinished) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return queue_.size() < kWaitingBatches; });
    queue_.push_back(Batch{std::move(names), std::move(contents), firstContinues, lastUnfinished});
    changed_.notify_all();
}

int BatchFileWriter::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (pieceFd_ >= 0) {
        // a file whose last piece never came
        ::close(pieceFd_);
        pieceFd_ = -1;
        ::unlink(
            QFile::encodeName(QDir(folder_).filePath(QLatin1Char('.') + pieceName_ + ".part")).constData());
        pieceName_.clear();
        ++failures_;
    }
    return failures_;
}

void BatchFileWriter::writePiece(const QString& name, const QByteArray& content, bool first, bool last) {
    const QString path = QDir(folder_).filePath(name);
    const QByteArray part = QFile::encodeName(QDir(folder_).filePath(QLatin1Char('.') + name + ".part"));
    const auto failure = [&](const QString& reason) {
        return Error(
            QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
    };
    if (first) {
        if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
            name.contains(QLatin1Char('\\')))
            throw failure(QStringLiteral("Nombre de archivo no válido"));
        pieceFd_ = ::open(part.constData(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0666);
        if (pieceFd_ < 0) throw failure(systemText());
        pieceName_ = name;
        pieceFailed_ = false;
    } else if (pieceFd_ < 0 || name != pieceName_) {
        // its first piece could not be written
        if (last) pieceName_.clear();
        throw failure(QStringLiteral("Archivo incompleto"));
    }
    if (!pieceFailed_ && !writeAll(pieceFd_, content)) pieceFailed_ = true;
    if (!last) return;
    const QString reason = systemText();
    if (!pieceFailed_) startWriteback(pieceFd_);
    const bool closed = ::close(pieceFd_) == 0;
    pieceFd_ = -1;
    pieceName_.clear();
    if (pieceFailed_ || !closed || ::rename(part.constData(), QFile::encodeName(path).constData()) != 0) {
        const QString why = pieceFailed_ ? reason : systemText();
        ::unlink(part.constData());
        throw failure(why);
    }
    written_ << name;
}

void BatchFileWriter::work() {
    for (;;) {
        Batch batch;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return !queue_.empty() || closing_; });
            if (queue_.empty()) return;
            batch = std::move(queue_.front());
            queue_.pop_front();
        }
        changed_.notify_all();
        std::atomic<int> failed = 0;
        std::vector<char> ok(std::size_t(batch.names.size()), 0);
        const qsizetype n = std::min(batch.names.size(), batch.contents.size());
        failed += int(batch.names.size() - n);
        // the pieces of a file in order, on this thread; whole files side by side: a batch holds
        // thousands of statements, and one thread creating them one by one took as long as
        // their download
        const qsizetype first = batch.firstContinues && n > 0 ? 1 : 0;
        const qsizetype last = batch.lastUnfinished && n > first ? n - 1 : n;
        if (first == 1) {
            try {
                writePiece(batch.names[0], batch.contents[0], false, !(batch.lastUnfinished && n == 1));
            } catch (const std::exception&) {
                if (!(batch.lastUnfinished && n == 1)) ++failed;  // a file in pieces counts at its last
            }
        }
        parallelFor(
            int(last - first),
            [&](int k) {
                try {
                    writeWhole(folder_, batch.names[first + k], batch.contents[first + k], true);
                    ok[std::size_t(first + k)] = 1;
                } catch (const std::exception&) {
                    ++failed;
                }
            },
            kWriterThreads);
        if (last < n) {
            try {
                writePiece(batch.names[last], batch.contents[last], true, false);
            } catch (const std::exception&) {
                // counted with the file's last piece
            }
        }
        for (qsizetype k = first; k < last; ++k)
            if (ok[std::size_t(k)]) written_ << batch.names[k];
        std::lock_guard<std::mutex> lock(mutex_);
        failures_ += failed.load();
    }
}

bool BatchFileWriter::durable() {
    finish();
    constexpr int kSyncThreads = 8;  // waiting on the disk, not on the processor
    std::atomic<bool> ok = true;
    const QByteArray folder = QFile::encodeName(folder_);
    parallelFor(
        int(written_.size()),
        [&](int k) {
            const QByteArray path = QFile::encodeName(QDir(folder_).filePath(written_[k]));
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 || ::fdatasync(fd) != 0) ok = false;
            if (fd >= 0) ::close(fd);
        },
        kSyncThreads);
    // the names: the files' entries in the folder
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0) ok = false;
    if (dir >= 0) ::close(dir);
    return ok;
}

void BatchFileWriter::writeWhole(const QString& folder, const QString& name, const QByteArray& content) {
    writeWhole(folder, name, content, false);
}

void BatchFileWriter::writeWhole(const QString& folder, const QString& name, const QByteArray& content,
                                 bool writeback) {
    const QString path = QDir(folder).filePath(name);
    const auto failure = [&](const QString& reason) {
        return Error(
            QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), reason));
    };
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')))
        throw failure(QStringLiteral("Nombre de archivo no válido"));
    const QByteArray target = QFile::encodeName(path);
    QString error;
    if (linkWhole(QFile::encodeName(folder), target, content, writeback, error)) return;
    if (!error.isEmpty()) throw failure(error);
    // Under a hidden name, renamed into place (this also replaces a file of the same name).
    const QByteArray part = QFile::encodeName(QDir(folder).filePath(QLatin1Char('.') + name + ".part"));
    const int fd = ::open(part.constData(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) throw failure(systemText());
    const bool written = writeAll(fd, content);
    const QString reason = systemText();
    if (written && writeback) startWriteback(fd);
    ::close(fd);
    if (!written || ::rename(part.constData(), target.constData()) != 0) {
        const QString why = written ? systemText() : reason;
        ::unlink(part.constData());
        throw failure(why);
    }
}

}  // namespace veltra::process
