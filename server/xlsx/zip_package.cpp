/*
 * Builds the archive in a temporary file and moves it over the target only once it is complete.
 * The constructor opens it, add() appends one compressed entry per call, and close() writes the
 * directory and renames. If a step throws through fail(), temp_ still owns the hidden file and
 * deletes it.
 */
#include "server/xlsx/zip_package.h"

#include "platform/error.h"

#include <minizip/zip.h>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace veltra::server::xlsx {

// The temporary file sits in the target's own directory because rename(2) cannot cross file
// systems.
ZipPackage::ZipPackage(const QString& path)
    : path_(path),
      temp_(QDir(QFileInfo(path).absolutePath())
                .filePath(QLatin1Char('.') + QFileInfo(path).fileName() + QStringLiteral(".XXXXXX"))) {
    if (!temp_.open()) fail();
    temp_.close();  // minizip writes it by name
    zip_ = zipOpen64(QFile::encodeName(temp_.fileName()).constData(), APPEND_STATUS_CREATE);
    if (!zip_) fail();
}

void ZipPackage::add(const char* name, const Deflated& entry) {
    zip_fileinfo info{};
    info.tmz_date.tm_year = 1980;  // a fixed date: the same contents give the same file
    info.tmz_date.tm_mday = 1;
    const int zip64 = entry.size >= 0xffffffffULL || quint64(entry.bytes.size()) >= 0xffffffffULL;
    // The 1 before zip64 asks for raw mode: minizip stores the bytes as given, so closing the
    // entry must supply the uncompressed size and CRC.
    if (zipOpenNewFileInZip2_64(zip_, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 1, zip64) != ZIP_OK ||
        !write(entry.bytes) || zipCloseFileInZipRaw64(zip_, entry.size, entry.crc) != ZIP_OK)
        fail();
}

bool ZipPackage::write(const QByteArray& bytes) {
    constexpr qsizetype kMost = 1 << 30;  // minizip takes an unsigned count per call
    for (qsizetype at = 0; at < bytes.size(); at += kMost)
        if (zipWriteInFileInZip(zip_, bytes.constData() + at, unsigned(std::min(kMost, bytes.size() - at))) !=
            ZIP_OK)
            return false;
    return true;
}

void ZipPackage::close() {
    const int rc = zipClose(zip_, nullptr);
    // Cleared before the check, so that the destructor does not close the handle again when fail()
    // throws.
    zip_ = nullptr;
    if (rc != ZIP_OK) fail();
    // rename(2) replaces an existing file in one step
    if (std::rename(QFile::encodeName(temp_.fileName()).constData(), QFile::encodeName(path_).constData()) !=
        0)
        fail();
    temp_.setAutoRemove(false);
}

ZipPackage::~ZipPackage() {
    if (zip_) zipClose(zip_, nullptr);
}

void ZipPackage::fail() const {
    throw Error(QStringLiteral("No se pudo escribir el archivo \"%1\"").arg(path_));
}

}  // namespace veltra::server::xlsx
