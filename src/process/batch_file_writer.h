// BatchFileWriter: writes the files of a download into a local folder on a thread of its own,
// so that the next batch comes over the wire while this one reaches the disk. A file appears
// under its name only once it is whole (written unnamed and linked in, or under a hidden name
// and renamed where the file system cannot do that). Each file's writeback starts as soon as it is
// written, without waiting for it; durable() then waits for the files written and the folder
// (not for the whole file system, which other programs may be filling). A name with a separator
// or a dot name is refused.
// Threading: add() and finish() from one thread; the writing happens on the writer's thread (a
// batch's whole files on a few threads side by side).
// At most two batches wait, so a slow disk holds the download back instead of filling memory.
// A file too large for one batch comes in pieces: written under its hidden name piece after
// piece and renamed into place with its last.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace veltra::process {

class BatchFileWriter {
  public:
    explicit BatchFileWriter(QString folder);
    ~BatchFileWriter();  // finishes
    BatchFileWriter(const BatchFileWriter&) = delete;
    BatchFileWriter& operator=(const BatchFileWriter&) = delete;

    // Queues one batch; waits while two are already waiting. firstContinues: the first content is
    // the next piece of the file the previous batch left unfinished; lastUnfinished: more pieces
    // of the last content's file follow.
    void add(QStringList names, QList<QByteArray> contents, bool firstContinues = false,
             bool lastUnfinished = false);
    // Waits until everything queued is written; answers how many files could not be.
    int finish();
    // After finish(): puts every file written and the folder's entries on disk; false when the
    // system could not.
    bool durable();

    // Writes one file as the writer does (created or replaced); raises veltra::Error naming it.
    static void writeWhole(const QString& folder, const QString& name, const QByteArray& content);

  private:
    struct Batch {
        QStringList names;
        QList<QByteArray> contents;
        bool firstContinues = false, lastUnfinished = false;
    };
    void work();
    // One piece of a file in pieces; raises veltra::Error naming it.
    void writePiece(const QString& name, const QByteArray& content, bool first, bool last);
    static void writeWhole(const QString& folder, const QString& name, const QByteArray& content,
                           bool startWriteback);

    const QString folder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> queue_;
    bool closing_ = false;
    int failures_ = 0;
    int pieceFd_ = -1;   // the hidden file of the file in pieces being written
    QString pieceName_;  // its name; empty when none is
    bool pieceFailed_ = false;
    QStringList written_;  // the files written whole, in the order written
    std::thread thread_;
};

}  // namespace veltra::process
