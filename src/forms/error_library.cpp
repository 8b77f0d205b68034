#include "forms/error_library.h"

#include "platform/ui/application.h"

#include <QLibrary>
#include <new>

namespace veltra::forms {

namespace {
using MostrarError = void (*)(quintptr, const char16_t*, char16_t, const char16_t*, bool);
}

QChar ErrorLibrary::tipoDe(const std::exception* e) {
    if (!e) return QLatin1Char('G');
    if (dynamic_cast<const std::bad_alloc*>(e)) return QLatin1Char('R');
    return QLatin1Char('X');
}

bool ErrorLibrary::mostrar(quintptr ventana, const QString& titulo, const std::exception* e) {
    static QLibrary lib(QStringLiteral("VOpError"));
    if (!lib.isLoaded() && !lib.load()) return false;
    auto fn = reinterpret_cast<MostrarError>(lib.resolve("PGnMostrarError"));
    if (!fn) return false;
    const QString mensaje = e ? ui::Application::messageOf(*e) : QString();
    fn(ventana, reinterpret_cast<const char16_t*>(titulo.utf16()), char16_t(tipoDe(e).unicode()),
       reinterpret_cast<const char16_t*>(mensaje.utf16()), false);
    return true;
}

}  // namespace veltra::forms
