#include "forms/error_library.h"

#include "platform/error.h"
#include "platform/suite_library.h"
#include "platform/ui/application.h"

#include <memory>
#include <new>

namespace veltra::forms {

const QString ErrorLibrary::kSinLibreria =
    QStringLiteral("No se ha sido posible cargar la librería de Errores: VOpError.dll.");

QChar ErrorLibrary::tipoDe(const std::exception* e) {
    if (!e) return QLatin1Char('G');
    if (dynamic_cast<const std::bad_alloc*>(e)) return QLatin1Char('R');
    if (dynamic_cast<const EDatabaseError*>(e)) return QLatin1Char('D');
    if (dynamic_cast<const EConvertError*>(e)) return QLatin1Char('C');
    return QLatin1Char('X');
}

ErrorLibrary::Resultado ErrorLibrary::mostrar(std::unique_ptr<SuiteLibrary>& lib, std::uintptr_t ventana,
                                              const QString& titulo, const std::exception* e) {
    if (!lib) {
        auto nueva = std::make_unique<SuiteLibrary>(QStringLiteral("VOpError.dll"));
        if (!nueva->load()) return Resultado::SinLibreria;
        lib = std::move(nueva);
    }
    const auto fn = lib->resolve<PGnMostrarErrorFn>("PGnMostrarError");
    if (!fn) return Resultado::SinFuncion;
    const QByteArray t = titulo.toUtf8();
    const QByteArray m = (e ? ui::Application::messageOf(*e) : QString()).toUtf8();
    fn(ventana, t.constData(), char(tipoDe(e).toLatin1()), m.constData(), false);
    return Resultado::Mostrado;
}

}  // namespace veltra::forms
