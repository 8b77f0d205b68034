// The suite's error library, loaded by name at the first unhandled error of a process form:
// libVOpError.so with its export PGnMostrarError, which shows an error in the suite's own box.
// The export takes the window handle, the application title, a kind letter ("R" resources, "D"
// database, "C" conversion, "X" any other error, "G" no error object), the message and a flag
// (always false here), the texts as NUL-terminated UTF-16:
//   extern "C" void PGnMostrarError(quintptr ventana, const char16_t* titulo, char16_t tipo,
//                                   const char16_t* mensaje, bool detalle);
// Main thread only.
#pragma once

#include <QString>
#include <exception>

namespace veltra::forms {

class ErrorLibrary {
  public:
    // The kind letter of an error.
    static QChar tipoDe(const std::exception* e);
    // Shows the error through the library; false when the library or its export is missing.
    static bool mostrar(quintptr ventana, const QString& titulo, const std::exception* e);
};

}  // namespace veltra::forms
