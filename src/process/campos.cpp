/*
 * Cuts an ordered dataset into consecutive record ranges, one per call of GetNextMaxMin, without
 * splitting a group of equal key values. The previous FMaximo is the state carried from one call
 * to the next, so calls must follow worker order, with ThreadId set before each.
 * AsignarValoresCampos stores the boundary record's key, and SonHermanos compares the following
 * records with it.
 */
#include "process/campos.h"

#include "platform/data/client_dataset.h"
#include "process/tmv_utils.h"

namespace veltra::process {

TCampos::TCampos(QObject* AOwner) : QObject(AOwner), FArrayCampos(VariantArray()) {}

QString TCampos::CamposLlave() const {
    return FCamposLlave.join(QLatin1Char(';'));
}

TCampos& TCampos::setCamposLlave(const QString& pCampos) {
    FCamposLlave = splitDelimitedText(pCampos, QLatin1Char(';'));
    FArrayCampos = Variant(VariantArray(FCamposLlave.size()));
    return *this;
}

TCampos& TCampos::setDataset(data::ClientDataSet* pDataset) {
    FDataset = pDataset;
    return *this;
}
TCampos& TCampos::setRegistrosPorHilo(int v) {
    FRegistrosPorHilo = v;
    return *this;
}
TCampos& TCampos::setMaximo(int v) {
    FMaximo = v;
    return *this;
}
TCampos& TCampos::setMinimo(int v) {
    FMinimo = v;
    return *this;
}
TCampos& TCampos::setThreadId(int v) {
    FThreadId = v;
    return *this;
}
TCampos& TCampos::setNumHilos(int v) {
    FNumHilos = v;
    return *this;
}
TCampos& TCampos::setMvDevLog(diagnostics::TmvDevLog* pLog) {
    FmvDevLog = pLog;
    return *this;
}

void TCampos::AsignarValoresCampos() {
    VariantArray valores;
    valores.reserve(FCamposLlave.size());
    for (const QString& nombre : FCamposLlave) {
        data::Field* f = FDataset ? FDataset->FindField(nombre) : nullptr;
        valores.append(f ? f->Value() : Variant::null());
    }
    FArrayCampos = Variant(std::move(valores));
}

bool TCampos::SonHermanos() const {
    if (FCamposLlave.isEmpty() || !FDataset) return false;
    if (FArrayCampos.arrayLength() != FCamposLlave.size()) return false;
    for (int i = 0; i < FCamposLlave.size(); ++i) {
        data::Field* f = FDataset->FindField(FCamposLlave.at(i));
        // A key field the dataset lacks does not separate records.
        if (!f) continue;
        if (!(f->Value() == FArrayCampos[i])) return false;
    }
    return true;
}

void TCampos::GetNextMaxMin() {
    if (!FDataset || !FDataset->Active() || FDataset->IsEmpty()) return;
    const int registros = FDataset->RecordCount();
    int maximo = FMaximo + FRegistrosPorHilo;
    // The last worker takes everything that remains.
    if (registros < maximo || FThreadId >= FNumHilos) maximo = registros;
    if (!FCamposLlave.isEmpty() && maximo < registros) {
        FDataset->First();
        // First() stands on record 1, so maximo - 1 steps reach record maximo.
        FDataset->MoveBy(maximo - 1);
        AsignarValoresCampos();
        for (;;) {
            FDataset->Next();
            if (FDataset->Eof() || !SonHermanos()) break;
            ++maximo;
            if (maximo >= registros) break;
        }
    }
    // FMaximo still holds the previous end here, so this line must come first. With 10 records, 4
    // per worker and records 4 to 6 sharing a key, worker 1 gets 1..6 and worker 2 gets 7..10; a
    // third would get 11..10, an empty range.
    FMinimo = FMaximo + 1;
    FMaximo = maximo;
}

}  // namespace veltra::process
