// TmvDCOMFileTransfer: brings down the files that a process left in a folder on the application
// server. Each operation sends one Generic request ("GetFileList", "GetFile", "DeleteServerDir")
// in the envelope's array form, without the envelope's logging. Server folder texts may use either
// separator. A folder comes down many files per call ("GetFiles") when the server offers it, one
// call per file otherwise; its files are synced to disk once, before the server's copy is deleted.
// Threading: class functions only; each call uses the connection it is given, on the caller's
// thread.
#pragma once

#include <QString>

namespace veltra::rpc {
class DCOMConnection;
}

namespace veltra::process {

class TmvDCOMFileTransfer {
  public:
    // The server's full paths of the folder's files, one a line; on failure pStError holds the
    // server's text or "Error: Lista no recuperada".
    static QString GetFileListFromServer(const QString& DirOrig, rpc::DCOMConnection& DCOMServer,
                                         QString& pStError);
    // Writes one server file to FileNameDest (created or replaced). False with pStError on a
    // server error or "Error: Archivo no recuperado"; raises veltra::Error naming the local file
    // when it cannot be written.
    static bool GetFileFromServer(const QString& FileNameOrig, const QString& FileNameDest,
                                  rpc::DCOMConnection& DCOMServer, QString& pStError);
    static bool DeleteServerDir(const QString& ServerDirName, rpc::DCOMConnection& DCOMServer,
                                QString& pStError);
    // Downloads every file of the server folder into pRutaLocal (with pConservaRutaBase, into its
    // subfolder named after the server folder, whose name is returned; else the result is empty).
    // The server folder is deleted only when every file came down; when some did not, raises
    // "No se pudieron descargar N archivos de la carpeta del servidor ..." ("No se pudo descargar 1
    // archivo ...") after the others are
    // written. A listing error raises. pCantidad: how many files the folder holds when the caller
    // has just listed it (the download then lists it no more); -1 when unknown.
    static QString DownloadFilesFromServerDir(rpc::DCOMConnection& DCOMServer, const QString& pDirectorio,
                                              const QString& pRutaLocal, bool pConservaRutaBase,
                                              int pCantidad = -1);

    // The last component of a server folder text, after one trailing separator of either kind.
    static QString lastFolderName(const QString& pDirectorio);
};

}  // namespace veltra::process
