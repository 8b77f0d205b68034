// A process module as the host holds it: the library opened with dlopen, its W entry points
// resolved by name, one load with the session and the host's task window, size changes, the
// server identity texts, and the unload followed by dlclose. The host links none of the module.
// Main thread only (the module's entry points run on the host's user-interface thread).
#pragma once

#include "host_session.h"
#include "vnmvadar/module.h"

#include <QString>

namespace veltra_host {

class LoadedModule {
  public:
    LoadedModule() = default;
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // Opens the library and resolves every entry point the host uses; false with error() set
    // when the library cannot be opened or lacks one of them.
    bool open(const QString& libraryPath);
    bool isOpen() const { return handle_ != nullptr; }
    const QString& error() const { return error_; }

    // VOpLoadDllW with the session and the task window; the handle of the module's main form,
    // 0 when the module refused (it has told the user why).
    VnmWindowHandle load(VnmWindowHandle taskWindow, const HostSession& s);
    bool loaded() const { return loaded_; }
    // CambiarTamano with the size the task area offers.
    void resize(int alto, int ancho);

    struct Identity {
        QString guidNet, nameNet, publicKeyToken;
    };
    Identity identity() const;

    // VOpUnLoadDll (when loaded), then dlclose.
    void close();

  private:
    void* handle_ = nullptr;
    bool loaded_ = false;
    QString error_;
    VOpLoadDllW_t load_ = nullptr;
    VOpUnLoadDll_t unload_ = nullptr;
    CambiarTamano_t cambiarTamano_ = nullptr;
    getServerTextW_t guidNet_ = nullptr, nameNet_ = nullptr, publicT_ = nullptr;
};

}  // namespace veltra_host
