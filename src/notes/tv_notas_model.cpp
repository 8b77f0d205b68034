#include "notes/tv_notas_model.h"

#include "notes/notas.h"
#include "platform/error.h"
#include "platform/fmt.h"

namespace veltra::notes {

TVNotasModel::~TVNotasModel() {
    restoreHandlers();
}

void TVNotasModel::restoreHandlers() {
    if (!FDataSet) return;
    FDataSet->AfterScroll = FDataSetAfterScroll;
    FDataSet->AfterPost = FDataSetAfterPost;
    FDataSetAfterScroll = nullptr;
    FDataSetAfterPost = nullptr;
}

TVNotasModel& TVNotasModel::SetDataset(data::ClientDataSet* value) {
    if (value == FDataSet) return *this;
    restoreHandlers();
    FDataSet = value;
    if (!FDataSet) return *this;
    if (FDataSet->AfterScroll) FDataSetAfterScroll = FDataSet->AfterScroll;
    if (FDataSet->AfterPost) FDataSetAfterPost = FDataSet->AfterPost;
    FDataSet->AfterScroll = [this](data::ClientDataSet& ds) { BeforeScrollDataset(ds); };
    FDataSet->AfterPost = [this](data::ClientDataSet& ds) { AfterPostDataset(ds); };
    return *this;
}

TVNotasModel& TVNotasModel::SetServidor(rpc::DCOMConnection* value) {
    FServidor = value;
    return *this;
}

TVNotasModel& TVNotasModel::setTituloForma(const QString& v) {
    FTituloForma = v;
    return *this;
}

TVNotasModel& TVNotasModel::setForma(const QString& v) {
    FForma = v;
    return *this;
}

TVNotasModel& TVNotasModel::setCampo(const QString& v) {
    FCampo = v;
    return *this;
}

TVNotasModel& TVNotasModel::setUsuario(const QString& v) {
    FUsuario = v;
    return *this;
}

void TVNotasModel::setPicture(const QString& resource) {
    if (resource == FPicture) return;
    FPicture = resource;
    if (OnPictureChanged) OnPictureChanged(FPicture);
}

QString TVNotasModel::RetornarValorCampo() const {
    if (!FDataSet || !FDataSet->Active()) return QString();
    const data::Field* f = FDataSet->FindField(FCampo);
    if (!f || f->IsNull()) return QString();
    switch (f->DataType()) {
        case data::FieldType::SmallInt:
        case data::FieldType::Integer:
        case data::FieldType::LargeInt:
            return QString::number(f->AsLargeInt());
        case data::FieldType::Float:
        case data::FieldType::Currency:
            return fmt::floatToStr(f->AsFloat());
        case data::FieldType::Date:
        case data::FieldType::Time:
        case data::FieldType::DateTime:
            return fmt::dateTimeToStr(f->AsDateTime());
        default:
            return f->IsText() ? f->AsString() : QString();
    }
}

void TVNotasModel::Click() {
    if (OnClick) OnClick();
    if (!FServidor) return;
    Notas form;
    if (FCampo.isEmpty()) {
        form.PGenerarNotas(*FServidor, FUsuario, FForma, FTituloForma, QString(), QString(), QString());
        setPicture(form.PExistenNotas(*FServidor, FUsuario, FForma, QString(), QString(), QString())
                       ? kConNotas
                       : kSinNotas);
        return;
    }
    if (!FDataSet) throw Error(QStringLiteral("La propiedad DataSet no ha sido asiganda."));
    const data::Field* f = FDataSet->Active() ? FDataSet->FindField(FCampo) : nullptr;
    const QString title = f ? f->DisplayLabel() : FCampo;
    const QString value = f && !f->IsNull() ? RetornarValorCampo() : QString();
    form.PGenerarNotas(*FServidor, FUsuario, FForma, FTituloForma, FCampo, title, value);
    setPicture(form.PExistenNotas(*FServidor, FUsuario, FForma, FCampo, value, QString()) ? kConNotas
                                                                                          : kSinNotas);
}

bool TVNotasModel::ExistenNotas() {
    if (!FServidor) return false;
    Notas form;
    return form.PExistenNotas(*FServidor, FUsuario, FForma, QString(), QString(), QString());
}

void TVNotasModel::followField() {
    if (!FServidor || !FDataSet || FCampo.isEmpty() || !FDataSet->Active()) return;
    const data::Field* f = FDataSet->FindField(FCampo);
    // a record without a value leaves the picture as it is
    if (!f || f->IsNull()) return;
    Notas form;
    setPicture(form.PExistenNotas(*FServidor, FUsuario, FForma, FCampo, RetornarValorCampo(), QString())
                   ? kConNotas
                   : kSinNotas);
}

void TVNotasModel::AfterPostDataset(data::ClientDataSet& DataSet) {
    if (FDataSetAfterPost) FDataSetAfterPost(DataSet);
    followField();
}

void TVNotasModel::BeforeScrollDataset(data::ClientDataSet& DataSet) {
    if (FDataSetAfterScroll) FDataSetAfterScroll(DataSet);
    followField();
}

}  // namespace veltra::notes
