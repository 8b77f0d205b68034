// The module's exported surface: the entry points the host resolves by name, with C linkage. The
// rest of the library is hidden. Nothing here runs before the host's first call: the module's
// state is a null pointer until the load.
#include "host/server_identity.h"
#include "host/size_limits.h"
#include "modules/vnmvadar/widgets/vnmvadar_module.h"
#include "platform/ui/application.h"
#include "vnmvadar/module.h"

#include <QApplication>
#include <cstdio>
#include <exception>

// Bridges the host's C calls to one heap-allocated module object held in a global pointer. Both
// load entry points convert their strings to the same argument structure and go through one load
// function, which creates the object, starts it and returns its window handle. The resize calls
// forward to that object and do nothing while none is loaded; unloading destroys it, after which a
// new load is accepted. The identity getters use constants and work without a load.
#define VNM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using veltra::host::LoadArguments;
using veltra::host::VNmVadarModule;

VNmVadarModule* g_module = nullptr;  // the loaded module; null before the load and after the unload

// Reads up to the terminating zero; a null pointer becomes a null QString.
QString fromW(const char16_t* s) {
    return s ? QString::fromUtf16(s) : QString();
}

// Takes the length from the string itself instead of searching for a terminator, so embedded zeros
// survive.
QString fromBstr(const VnmBstr s) {
    return s ? QString::fromUtf16(s, qsizetype(VnmSysStringLen(s))) : QString();
}

VnmBstr toBstr(const char16_t* constant) {
    return VnmSysAllocString(constant);
}

void refuse(const char* why) {
    std::fprintf(stderr, "VNmVadar: %s\n", why);
}

// Loads with the arguments; 0 when the host has no QApplication or the module's objects could not
// be made (the user has been shown why). Errors never cross into the host's C code.
// The load's arguments, whichever string type the host passes them in.
template <class Text, class Convert>
LoadArguments arguments(Convert text, VnmWindowHandle pHandle, Text pStProtocolo, Text pStAliasCnx,
                        Text pStServer, Text pStParUsu, Text pStParPas, Text pStParEmp, Text pStParHpv,
                        Text pStParVers) {
    // The eight texts share one type, so two swapped in a call would still compile: keep the order
    // the same here and in both callers.
    LoadArguments a;
    a.pHandle = pHandle;
    a.pStProtocolo = text(pStProtocolo);
    a.pStAliasCnx = text(pStAliasCnx);
    a.pStServer = text(pStServer);
    a.pStParUsu = text(pStParUsu);
    a.pStParPas = text(pStParPas);
    a.pStParEmp = text(pStParEmp);
    a.pStParHpv = text(pStParHpv);
    a.pStParVers = text(pStParVers);
    return a;
}

VnmWindowHandle load(const LoadArguments& a) {
    // The cast also fails for a plain QCoreApplication, which cannot host widgets.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        refuse("el programa anfitrión no tiene una QApplication: el módulo no puede abrir su ventana");
        return 0;
    }
    // A second load returns 0 and leaves the running module untouched.
    if (g_module) {
        refuse("el módulo ya está cargado: VOpUnLoadDll va antes de otra carga");
        return 0;
    }
    try {
        // The pointer is set before the module's own load runs, so a failure there leaves an
        // object for the cleanup below to delete; if the constructor throws, the pointer is still
        // null and that delete does nothing.
        g_module = new VNmVadarModule;
        return g_module->load(a);
    } catch (const std::exception& e) {
        const QString text = veltra::ui::Application::messageOf(e);
        std::fprintf(stderr, "VNmVadar: %s\n", qUtf8Printable(text));
        veltra::ui::application().ShowException(e);
    } catch (...) {
        refuse("error desconocido al cargar el módulo");
    }
    // Reached only after an exception. Resetting the pointer lets the host try the load again.
    delete g_module;
    g_module = nullptr;
    return 0;
}

}  // namespace

VNM_EXPORT VnmWindowHandle VOpLoadDllW(VnmWindowHandle pHandle, const char16_t* pStProtocolo,
                                       const char16_t* pStAliasCnx, const char16_t* pStServer,
                                       const char16_t* pStParUsu, const char16_t* pStParPas,
                                       const char16_t* pStParEmp, const char16_t* pStParHpv,
                                       const char16_t* pStParVers) {
    return load(arguments(fromW, pHandle, pStProtocolo, pStAliasCnx, pStServer, pStParUsu, pStParPas,
                          pStParEmp, pStParHpv, pStParVers));
}

VNM_EXPORT VnmWindowHandle VOpLoadDll(VnmWindowHandle pHandle, const VnmBstr pStProtocolo,
                                      const VnmBstr pStAliasCnx, const VnmBstr pStServer,
                                      const VnmBstr pStParUsu, const VnmBstr pStParPas,
                                      const VnmBstr pStParEmp, const VnmBstr pStParHpv,
                                      const VnmBstr pStParVers) {
    return load(arguments(fromBstr, pHandle, pStProtocolo, pStAliasCnx, pStServer, pStParUsu, pStParPas,
                          pStParEmp, pStParHpv, pStParVers));
}

VNM_EXPORT void VOpUnLoadDll(void) {
    VNmVadarModule* m = g_module;
    if (!m) return;
    // Cleared before the delete, so an exported call arriving while the destructor runs finds no
    // module instead of a half-destroyed one.
    g_module = nullptr;
    try {
        delete m;
    } catch (...) {
        refuse("error al descargar el módulo");
    }
}

VNM_EXPORT void CambiarAltura(int32_t Alto) {
    if (g_module) g_module->CambiarAltura(Alto);
}

VNM_EXPORT void CambiarTamano(int32_t Alto, int32_t Ancho) {
    if (g_module) g_module->CambiarTamano(Alto, Ancho);
}

// Resizes only when both texts yield a number: with "600" and "abc" neither dimension changes.
// Height comes first, as in the numeric version.
VNM_EXPORT void CambiarTamanoW(const char16_t* Alto, const char16_t* Ancho) {
    const std::optional<int> alto = veltra::host::wholeNumber(fromW(Alto));
    const std::optional<int> ancho = veltra::host::wholeNumber(fromW(Ancho));
    if (alto && ancho) CambiarTamano(*alto, *ancho);
}

VNM_EXPORT VnmBstr getServerGuidNet(void) {
    return toBstr(veltra::host::ServerGUIDNet);
}

VNM_EXPORT VnmBstr getServerNameNet(void) {
    return toBstr(veltra::host::ServerNameNet);
}

VNM_EXPORT VnmBstr getServerPublicT(void) {
    return toBstr(veltra::host::PublicKeyToken);
}

// Stores a pointer to the module's own constant, with no copy made: the caller must not free it or
// use it after the library is unmapped.
VNM_EXPORT void getServerGuidNetW(const char16_t** pWcValue) {
    if (pWcValue) *pWcValue = veltra::host::ServerGUIDNet;
}

VNM_EXPORT void getServerNameNetW(const char16_t** pWcValue) {
    if (pWcValue) *pWcValue = veltra::host::ServerNameNet;
}

VNM_EXPORT void getServerPublicTW(const char16_t** pWcValue) {
    if (pWcValue) *pWcValue = veltra::host::PublicKeyToken;
}
