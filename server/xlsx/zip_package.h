// A ZIP file written entry by entry from data already deflated (minizip writes the headers and
// the directory). It is written under a hidden name beside its path and renamed into place by
// close(), so nobody sees it half written; abandoned unclosed, nothing is left behind.
#pragma once

#include "server/xlsx/deflated.h"

#include <QString>
#include <QTemporaryFile>

namespace veltra::server::xlsx {

class ZipPackage {
  public:
    // All three raise veltra::Error naming the file.
    explicit ZipPackage(const QString& path);
    void add(const char* name, const Deflated& entry);
    void close();
    ~ZipPackage();

    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

  private:
    bool write(const QByteArray& bytes);
    [[noreturn]] void fail() const;

    QString path_;
    QTemporaryFile temp_;
    void* zip_ = nullptr;
};

}  // namespace veltra::server::xlsx
