#include "controls/lov.h"

namespace veltra::controls {

namespace {
std::unique_ptr<CapturaModel>& capturaInstance() {
    static std::unique_ptr<CapturaModel> c;
    return c;
}
LookupField* gComponente = nullptr;
}  // namespace

CapturaModel& Captura() {
    auto& c = capturaInstance();
    if (!c) c = std::make_unique<CapturaModel>();
    return *c;
}

void releaseCaptura() {
    capturaInstance().reset();
}

LookupField* Componente() {
    return gComponente;
}

bool LOVText(LookupField& VPField) {
    Captura().FBoAbrir = VPField.Tag() == 0;
    gComponente = &VPField;
    QStringList valores = VPField.Valores();
    bool picked = false;
    try {
        picked = Captura().BusquedaText(VPField.Servidor(), VPField.SQL(), VPField.Variables(), valores,
                                        VPField.Titulos(), VPField.Titulo());
    } catch (...) {
        gComponente = nullptr;
        throw;
    }
    gComponente = nullptr;
    VPField.SetValores(valores);
    return picked;
}

bool BusquedaText(rpc::DCOMConnection* pDcServer, const QStringList& SQL, const QStringList& Variables,
                  QStringList& Valores, const QStringList& Titulos, const QString& Titulo) {
    return Captura().BusquedaText(pDcServer, SQL, Variables, Valores, Titulos, Titulo);
}

}  // namespace veltra::controls
