// The list-of-values entry points: LOVText opens the list for a lookup button (all rows for Tag
// 0, the query-by-example dialog first otherwise) and BusquedaText opens it without one; both
// answer true when the user picked a row, whose values are then in Valores.
// Captura is the single list dialog's model, created on first use and kept until
// releaseCaptura() (the module's unload); Componente is the lookup being served.
// Main thread only.
#pragma once

#include "controls/captura_model.h"
#include "controls/lookup_field.h"

namespace veltra::controls {

bool LOVText(LookupField& VPField);
bool BusquedaText(rpc::DCOMConnection* pDcServer, const QStringList& SQL, const QStringList& Variables,
                  QStringList& Valores, const QStringList& Titulos, const QString& Titulo);

CapturaModel& Captura();
void releaseCaptura();
// The lookup button LOVText serves now (nullptr outside it).
LookupField* Componente();

}  // namespace veltra::controls
