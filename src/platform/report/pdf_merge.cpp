#include "platform/report/pdf_merge.h"

#include "platform/error.h"
#include "platform/parallel.h"
#include "platform/sys.h"

// qpdf's own smart pointers are std::shared_ptr throughout
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <memory>
#include <vector>

namespace veltra::report {

namespace {

struct Source {
    std::string name;
    std::shared_ptr<QPDF> pdf;
};

// The pages of the sources, in order, as the bytes of one document.
QByteArray join(const std::vector<Source>& sources) {
    QPDF out;
    out.emptyPDF();
    QPDFPageDocumentHelper pages(out);
    for (const Source& s : sources)
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*s.pdf).getAllPages())
            pages.addPage(page, false);
    QPDFWriter w(out);
    w.setOutputMemory();
    w.setStaticID(true);  // the same pages give the same file
    w.setObjectStreamMode(qpdf_o_generate);
    w.write();
    const std::shared_ptr<Buffer> b = w.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(b->getBuffer()), qsizetype(b->getSize()));
}

}  // namespace

void mergePdfFiles(const QStringList& files, const QString& path, int blockFiles) {
    blockFiles = std::max(1, blockFiles);
    const int blocks = int((files.size() + blockFiles - 1) / blockFiles);
    std::vector<QByteArray> joined(size_t(std::max(blocks, 0)));
    std::vector<std::exception_ptr> failed(joined.size());
    parallelFor(blocks, [&](int b) {
        QString current;
        try {
            std::vector<Source> sources;
            for (qsizetype i = qsizetype(b) * blockFiles;
                 i < std::min(files.size(), qsizetype(b + 1) * blockFiles); ++i) {
                current = files[i];
                Source s{files[i].toStdString(), std::make_shared<QPDF>()};
                s.pdf->processFile(s.name.c_str());
                sources.push_back(std::move(s));
            }
            joined[size_t(b)] = join(sources);
        } catch (const std::exception& e) {
            failed[size_t(b)] =
                std::make_exception_ptr(Error(QStringLiteral("No se pudo leer el archivo \"%1\": %2")
                                                  .arg(current, QString::fromUtf8(e.what()))));
        }
    });
    for (const std::exception_ptr& f : failed)
        if (f) std::rethrow_exception(f);
    QByteArray bytes;
    if (joined.size() == 1) {
        bytes = std::move(joined.front());
    } else {
        try {
            std::vector<Source> sources;
            for (size_t b = 0; b < joined.size(); ++b) {
                Source s{"bloque" + std::to_string(b), std::make_shared<QPDF>()};
                s.pdf->processMemoryFile(s.name.c_str(), joined[b].constData(), size_t(joined[b].size()));
                sources.push_back(std::move(s));
            }
            bytes = join(sources);
        } catch (const std::exception& e) {
            throw Error(QStringLiteral("No se pudo escribir el archivo \"%1\": %2")
                            .arg(path, QString::fromUtf8(e.what())));
        }
    }
    if (!sys::writeFileReplacing(path, bytes))
        throw Error(QStringLiteral("No se pudo escribir el archivo \"%1\"").arg(path));
}

}  // namespace veltra::report
