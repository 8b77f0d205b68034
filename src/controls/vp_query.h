// TVPQuery: the lookup component's sibling without a button: the same list and validation
// properties as LookupField over the suite's connection (SDCOMConnection), plus default values
// and the program and user codes it was set up for.
// Main thread only.
#pragma once

#include "controls/lookup_field.h"
#include "controls/s_dcom_connection.h"

namespace veltra::controls {

class TVPQuery : public LookupField {
  public:
    SDCOMConnection* Servidor() const { return FServidorS; }
    TVPQuery& SetServidor(SDCOMConnection* v) {
        FServidorS = v;
        LookupField::SetServidor(v);
        return *this;
    }
    const QStringList& ValoresDefault() const { return FValoresDefault; }
    TVPQuery& SetValoresDefault(const QStringList& v) {
        FValoresDefault = v;
        return *this;
    }
    const QString& CodigoPrograma() const { return FCodigoPrograma; }
    TVPQuery& setCodigoPrograma(const QString& v) {
        FCodigoPrograma = v;
        return *this;
    }
    const QString& CodigoUsuario() const { return FCodigoUsuario; }
    TVPQuery& setCodigoUsuario(const QString& v) {
        FCodigoUsuario = v;
        return *this;
    }

  private:
    SDCOMConnection* FServidorS = nullptr;  // not owned
    QStringList FValoresDefault;
    QString FCodigoPrograma;
    QString FCodigoUsuario;
};

}  // namespace veltra::controls
