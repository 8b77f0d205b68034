// The suite's run-time libraries (libVOpError.so, libVOpNota.so, libVOpGnFunci.so): where they
// live, how one is loaded by the name the suite gives it ("VOpNota.dll" or "VOpNota"), and the C
// signatures of their exports. They sit in the installation's library folder: VELTRA_LIB_DIR,
// by default <prefix>/lib/veltra of an installed program, else <VELTRA_ROOT>/lib. Texts cross the boundary as
// UTF-8. A SuiteLibrary is used by the thread that made it; the export types are plain C.
#pragma once

#include <QLibrary>
#include <QString>
#include <cstdint>
#include <memory>

extern "C" {
// VOpError: shows an application error and writes it with its context to the developer log.
// pTipo: "R" resources, "D" database, "C" conversion, "X" other, "G" no error object.
// pBoSoloRegistrar true writes the log line without showing anything.
typedef void (*PGnMostrarErrorFn)(std::uintptr_t pHandle, const char* pStTitulo, char pTipo,
                                  const char* pStMensaje, bool pBoSoloRegistrar);

// VOpNota: what the notes form lends the print library to read the notes it prints. Notas runs
// the command text with the form's parameters and answers the rows as a UTF-8 JSON array of
// objects (column name to text), to be handed back to Liberar.
struct TVOpNotaServidor {
    void* Contexto;
    char* (*Notas)(void* pContexto, const char* pStCommandText);
    void (*Liberar)(char* pStTexto);
};
// VOpNota: prints the notes of the command text; answers the file it wrote, empty when none
// (a pointer into the library, valid until its next call on the same thread).
typedef const char* (*PImprimirNotaFn)(std::uintptr_t pHandle, const char* pStUsuario,
                                       const TVOpNotaServidor* pServidor, const char* pStCommandText,
                                       const char* pStAlias, const char* pStValorCampo,
                                       const char* pStNombreCampo, const char* pStNombreForma);

// VOpGnFunci: one 8-bit text in, one out (a pointer into the library, valid until its next call
// on the same thread).
typedef const char* (*FstGn_DesempaquetarFn)(const char* pStTexto);
typedef const char* (*FStGn_DesencriptaClaveFn)(const char* pStTexto);
// VOpGnFunci, optional: the key file the server keeps the installation's key in.
typedef void (*PGnAsignarArchivoClaveFn)(const char* pStArchivo);
}

namespace veltra {

class SuiteLibrary {
  public:
    // The installation's library folder.
    static QString folder();
    // The file a suite name stands for: "VOpNota.dll" -> <folder>/libVOpNota.so.
    static QString fileOf(const QString& suiteName);

    explicit SuiteLibrary(const QString& suiteName);
    ~SuiteLibrary();  // releases the library
    SuiteLibrary(const SuiteLibrary&) = delete;
    SuiteLibrary& operator=(const SuiteLibrary&) = delete;

    bool load();  // false when the file is missing or cannot be loaded
    bool isLoaded() const { return lib_->isLoaded(); }
    QString errorString() const { return lib_->errorString(); }
    // The export, or nullptr when the library is not loaded or lacks it.
    template <class Fn>
    Fn resolve(const char* symbol) const {
        return isLoaded() ? reinterpret_cast<Fn>(lib_->resolve(symbol)) : nullptr;
    }

  private:
    std::unique_ptr<QLibrary> lib_;
};

}  // namespace veltra
