// Shell and system services: the mapping of the suite's Windows paths to native ones, the user's
// data folders, user and computer names, local addresses, debugger detection and opening a file
// with its default program. Functions read the environment each time they are called; they are
// thread-safe as long as nobody changes the environment meanwhile.
#pragma once

#include <QString>
#include <QStringList>

namespace veltra::sys {

// A peer that closes its end while a request is being written must fail that call, not end the
// program (cpp-httplib writes without MSG_NOSIGNAL): every program calls this first.
void ignoreBrokenPipe();

// Buffers of a megabyte or more (a download's batches) go back to the system when freed. glibc
// raises its threshold to the largest buffer freed, and a download on eight threads then kept some
// hundreds of megabytes it no longer used. The client programs call this first.
void returnLargeBuffers();

// The installation's root: VELTRA_ROOT, by default <localAppDataDir()>/Veltra.
QString veltraRoot();
// The user's local application data folder: XDG_DATA_HOME, by default ~/.local/share.
QString localAppDataDir();

// A path as the suite writes it ("C:\Veltra\Consultas\x.vqb", any letter case, either separator)
// as a native path under veltraRoot(); any other path only has its backslashes turned into '/'.
// The suite's paths ignore letter case: where a file or folder exists whose name differs only in
// case, the mapping gives the existing one.
QString nativePath(const QString& path);

// Writes the bytes under a hidden name beside path and renames that over path, so no reader ever
// sees the file half written. Unlike QSaveFile it does not sync to disk: for files that are
// copied elsewhere before they matter (a run's outputs on the server), where each sync cost more
// than the writing. The file is its owner's only (0600). False, with nothing left behind, when it
// cannot be written.
bool writeFileReplacing(const QString& path, const QByteArray& bytes);

// Creates the folder and every missing parent; true when the folder exists afterwards.
bool forceDirectories(const QString& folder);

// The parts of a folder text written with either separator; empty parts are dropped.
QStringList splitFolderPath(const QString& path);
// The file name after the last separator of either kind (ExtractFileName).
QString extractFileName(const QString& path);
// Everything up to and including the last separator of either kind (ExtractFilePath).
QString extractFilePath(const QString& path);
// The extension with its dot, empty when the file name has none (ExtractFileExt).
QString extractFileExt(const QString& path);
// The path with its extension replaced by ext (which carries its dot, or is empty).
QString changeFileExt(const QString& path, const QString& ext);

// The login name of the session that runs the process.
QString userName();
// The host name.
QString computerName();
// The local host's IPv4 addresses in the order the name service gives them for its host name.
QStringList localIPv4Addresses();

// Whether a debugger is attached to this process.
bool isDebuggerPresent();

// Opens a file or folder with the desktop's default program (xdg-open), without waiting;
// false when the opener cannot be started.
bool openWithDefaultProgram(const QString& path);

}  // namespace veltra::sys
