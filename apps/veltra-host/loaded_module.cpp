#include "loaded_module.h"

#include <dlfcn.h>

namespace veltra_host {

namespace {

template <class F>
bool resolve(void* handle, const char* name, F& out, QString& error) {
    out = reinterpret_cast<F>(dlsym(handle, name));
    if (!out) error = QStringLiteral("La librería no tiene la función %1").arg(QLatin1String(name));
    return out != nullptr;
}

QString textOf(getServerTextW_t f) {
    const char16_t* value = nullptr;
    if (f) f(&value);
    return value ? QString::fromUtf16(value) : QString();
}

}  // namespace

LoadedModule::~LoadedModule() {
    close();
}

bool LoadedModule::open(const QString& libraryPath) {
    close();
    error_.clear();
    handle_ = dlopen(libraryPath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        error_ = QStringLiteral("No se pudo abrir la librería %1: %2")
                     .arg(libraryPath, QString::fromLocal8Bit(dlerror()));
        return false;
    }
    const bool ok = resolve(handle_, "VOpLoadDllW", load_, error_) &&
                    resolve(handle_, "VOpUnLoadDll", unload_, error_) &&
                    resolve(handle_, "CambiarTamano", cambiarTamano_, error_) &&
                    resolve(handle_, "getServerGuidNetW", guidNet_, error_) &&
                    resolve(handle_, "getServerNameNetW", nameNet_, error_) &&
                    resolve(handle_, "getServerPublicTW", publicT_, error_);
    if (!ok) {
        error_ = libraryPath + QStringLiteral(": ") + error_;
        close();
    }
    return ok;
}

VnmWindowHandle LoadedModule::load(VnmWindowHandle taskWindow, const HostSession& s) {
    if (!handle_ || loaded_) return 0;
    auto u = [](const QString& t) { return reinterpret_cast<const char16_t*>(t.utf16()); };
    const QString protocol = s.protocol, alias = s.alias, server = s.server, user = s.user,
                  password = s.password, company = s.companyText(), hyperlink = s.hyperlink,
                  version = HostSession::versionText();
    const VnmWindowHandle form = load_(taskWindow, u(protocol), u(alias), u(server), u(user), u(password),
                                       u(company), u(hyperlink), u(version));
    // A refused load leaves nothing of the module to unload.
    loaded_ = form != 0;
    return form;
}

void LoadedModule::resize(int alto, int ancho) {
    if (loaded_) cambiarTamano_(alto, ancho);
}

LoadedModule::Identity LoadedModule::identity() const {
    return {textOf(guidNet_), textOf(nameNet_), textOf(publicT_)};
}

void LoadedModule::close() {
    if (loaded_ && unload_) unload_();
    loaded_ = false;
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
    load_ = nullptr;
    unload_ = nullptr;
    cambiarTamano_ = nullptr;
    guidNet_ = nameNet_ = publicT_ = nullptr;
}

}  // namespace veltra_host
