#include "server/tabulation/statement_book.h"

#include "platform/error.h"
#include "platform/parallel.h"
#include "platform/report/pdf_merge.h"
#include "platform/report/simple_pdf.h"
#include "platform/sys.h"
#include "server/files/run_folder_store.h"

#include <zlib.h>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <memory>
#include <vector>

namespace veltra::server::tabulation {

namespace {

constexpr quint32 kBookMagic = 0x56544232;  // "VTB2"

QString key(double codEmpl, const QString& nroCont) {
    return QString::number(codEmpl, 'f', 0) + QLatin1Char('|') + nroCont;
}

struct LoadedPart {
    struct Entry {
        double codEmpl = 0;
        QString nroCont, file;
        qint32 first = 0, count = 0;
    };
    QList<Entry> entries;
    QString path;
    // where each page is in the part file, read when the combined file is written
    QList<qint64> offsets, sizes;
};

// A part's entries and where its pages are.
LoadedPart load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se pudo leer el archivo \"%1\"").arg(path));
    // read as it goes: the whole file first held every page twice
    QDataStream in(&f);
    in.setByteOrder(QDataStream::LittleEndian);
    quint32 magic = 0;
    qint32 n = 0;
    LoadedPart p;
    in >> magic >> n;
    for (qint32 i = 0; i < n && in.status() == QDataStream::Ok && magic == kBookMagic; ++i) {
        LoadedPart::Entry e;
        in >> e.codEmpl >> e.nroCont >> e.file >> e.first >> e.count;
        p.entries << e;
    }
    p.path = path;
    // the pages as QDataStream writes a list of byte arrays: a count, then each one's length
    // and bytes (0xffffffff: a null one)
    if (magic == kBookMagic && in.status() == QDataStream::Ok) {
        quint32 count = 0;
        in >> count;
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            quint32 size = 0;
            in >> size;
            if (size == 0xffffffffu) size = 0;
            p.offsets << f.pos();
            p.sizes << qint64(size);
            if (in.skipRawData(int(size)) != int(size)) in.setStatus(QDataStream::ReadPastEnd);
        }
    }
    if (magic != kBookMagic || in.status() != QDataStream::Ok)
        throw Error(QStringLiteral("El archivo \"%1\" no es una parte de los desprendibles").arg(path));
    return p;
}

QFileInfoList parts(const QString& folder) {
    return QDir(folder).entryInfoList({QStringLiteral(".desprendibles_*.parte")}, QDir::Files | QDir::Hidden,
                                      QDir::Name);
}

}  // namespace

void StatementBook::add(double codEmpl, const QString& nroCont, const QString& file,
                        const QList<QByteArray>* pages) {
    Entry e{codEmpl, nroCont, file, qint32(pages_.size()), pages ? qint32(pages->size()) : 0};
    // kept deflated: a year's statements of tens of thousands of contracts are hundreds of
    // megabytes as drawn, a sixth of that deflated, in the server's memory and in the file
    if (pages)
        for (const QByteArray& p : *pages) {
            uLongf size = compressBound(uLong(p.size()));
            QByteArray out(qsizetype(size), Qt::Uninitialized);
            if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                          reinterpret_cast<const Bytef*>(p.constData()), uLong(p.size()),
                          Z_BEST_SPEED) != Z_OK)
                throw Error(QStringLiteral("No se pudo comprimir el desprendible \"%1\"").arg(file));
            out.truncate(qsizetype(size));
            out.squeeze();
            pages_ << out;
        }
    entries_ << e;
}

void StatementBook::save(const QString& path) const {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // the deflated pages go with the entries: the run's close may be another server's, and kept
    // in this server's memory they would wait there for a close that never comes
    out << kBookMagic << qint32(entries_.size());
    for (const Entry& e : entries_) out << e.codEmpl << e.nroCont << e.file << e.first << e.count;
    out << pages_;
    if (!sys::writeFileReplacing(path, bytes))
        throw Error(QStringLiteral("No se pudo escribir el archivo \"%1\"").arg(path));
}

QString StatementBook::partPath(const QString& folder, int first, int last) {
    return QDir(folder).filePath(
        QStringLiteral(".desprendibles_%1_%2.parte").arg(first, 9, 10, QLatin1Char('0')).arg(last));
}

void StatementBook::removeParts(const QString& folder) {
    for (const QFileInfo& p : parts(folder)) QFile::remove(p.absoluteFilePath());
}

void StatementBook::writeCombined(const QString& folder, const TabulationSheet& sheet, const QString& path,
                                  bool keep) {
    const QFileInfoList files = parts(folder);
    std::vector<LoadedPart> loaded(size_t(files.size()));
    std::vector<std::exception_ptr> failed(loaded.size());
    parallelFor(int(files.size()), [&](int i) {
        try {
            loaded[size_t(i)] = load(files[i].absoluteFilePath());
        } catch (...) {
            failed[size_t(i)] = std::current_exception();
        }
    });
    for (const std::exception_ptr& f : failed)
        if (f) std::rethrow_exception(f);
    // where each contract's statement is: its part and entry
    QHash<QString, QPair<int, int>> at;
    bool allPages = true;
    for (int p = 0; p < int(loaded.size()); ++p)
        for (int e = 0; e < loaded[size_t(p)].entries.size(); ++e) {
            const LoadedPart::Entry& x = loaded[size_t(p)].entries[e];
            at.insert(key(x.codEmpl, x.nroCont), {p, e});
            if (x.count == 0) allPages = false;
        }
    QList<QPair<int, int>> order;
    for (const SheetRow& r : sheet.rows())
        if (const auto it = at.constFind(key(r.codEmpl, r.nroCont)); it != at.cend()) order << *it;
    if (order.isEmpty()) {
        if (!keep) removeParts(folder);
        return;
    }
    if (allPages) {
        report::SimplePdf pdf;
        pdf.setTitle(QStringLiteral("Desprendibles de Pago")).setCreator(QStringLiteral("Veltra"));
        // the pages in the register's order, read from their parts as they are written: held
        // all at once they were the largest part of the server's memory at a big run's close
        QList<QPair<int, qsizetype>> pages;  // part, page
        QList<qint64> sizes;
        for (const auto& [p, e] : order) {
            const LoadedPart& part = loaded[size_t(p)];
            const LoadedPart::Entry& x = part.entries[e];
            for (qsizetype i = x.first; i < x.first + x.count; ++i) {
                if (i < 0 || i >= part.sizes.size())
                    throw Error(QStringLiteral("El archivo \"%1\" no es una parte de los desprendibles")
                                    .arg(part.path));
                pages << qMakePair(p, i);
                sizes << part.sizes[i];
            }
        }
        std::vector<std::unique_ptr<QFile>> files(loaded.size());
        pdf.saveStreamed(
            path, sizes,
            [&](int n) {
                const auto [p, i] = pages[n];
                std::unique_ptr<QFile>& f = files[size_t(p)];
                if (!f) {
                    f = std::make_unique<QFile>(loaded[size_t(p)].path);
                    if (!f->open(QIODevice::ReadOnly))
                        throw Error(QStringLiteral("No se pudo leer el archivo \"%1\"").arg(f->fileName()));
                }
                if (!f->seek(loaded[size_t(p)].offsets[i])) return QByteArray();
                return f->read(loaded[size_t(p)].sizes[i]);
            },
            true);
    } else {
        // the statements' own files, wherever the workers left them
        QHash<QString, QString> paths;
        QStringList places{folder};
        for (const QString& shelf : QDir(folder).entryList({RunFolderStore::kShelfPrefix + QLatin1Char('*')},
                                                           QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
            places << QDir(folder).filePath(shelf);
        for (const QString& place : places)
            for (const QString& f :
                 QDir(place).entryList({QStringLiteral("Desprendible_*.pdf")}, QDir::Files))
                paths.insert(f, QDir(place).filePath(f));
        QStringList inOrder;
        for (const auto& [p, e] : order)
            if (const auto it = paths.constFind(loaded[size_t(p)].entries[e].file); it != paths.cend())
                inOrder << *it;
        report::mergePdfFiles(inOrder, path);
    }
    if (!keep) removeParts(folder);
}

}  // namespace veltra::server::tabulation
