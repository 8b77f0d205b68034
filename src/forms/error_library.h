// The suite's error library, loaded at the first unhandled error of a process form:
// libVOpError.so of the installation's library folder (SuiteLibrary) with its export
// PGnMostrarError (PGnMostrarErrorFn), which shows an error in the suite's own box over the
// form's window. The kind letters: "R" resources, "D" database, "C" conversion, "X" any other
// error, "G" no error object.
// Main thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <exception>
#include <memory>

namespace veltra {
class SuiteLibrary;
}

namespace veltra::forms {

class ErrorLibrary {
  public:
    enum class Resultado { Mostrado, SinLibreria, SinFuncion };
    // What the form says when the library cannot be loaded.
    static const QString kSinLibreria;

    // The kind letter of an error.
    static QChar tipoDe(const std::exception* e);
    // Shows the error through the library over the window `ventana`, loading it into `lib` first
    // when it is not loaded yet (the form keeps it until it goes).
    static Resultado mostrar(std::unique_ptr<SuiteLibrary>& lib, std::uintptr_t ventana,
                             const QString& titulo, const std::exception* e);
};

}  // namespace veltra::forms
