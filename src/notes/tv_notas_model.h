// TVNotasModel: what the notes button of a form does, without drawing. It follows a dataset:
// SetDataset keeps the dataset's own after-scroll and after-post handlers and puts its hooks in
// their place, which call the kept handler first and then, when the field named Campo holds a
// value, ask the server whether that value has notes and switch the picture ("NOTAS" none,
// "NOTASB" some). Click opens the notes form for the whole form, or for the field's value.
// The widget (widgets/tv_notas.h) draws the picture and forwards its clicks.
// Ownership: the dataset and the connection are lent and must outlive the model (or be unset);
// the model puts the dataset's handlers back when it is destroyed or given another dataset.
// Threading: the user-interface thread only.
#pragma once

#include "platform/data/client_dataset.h"

#include <QString>
#include <functional>

namespace veltra::rpc {
class DCOMConnection;
}

namespace veltra::notes {

class TVNotasModel {
  public:
    static inline const QString kSinNotas = QStringLiteral("NOTAS");
    static inline const QString kConNotas = QStringLiteral("NOTASB");

    TVNotasModel() = default;
    ~TVNotasModel();
    TVNotasModel(const TVNotasModel&) = delete;
    TVNotasModel& operator=(const TVNotasModel&) = delete;

    data::ClientDataSet* DataSet() const { return FDataSet; }
    TVNotasModel& SetDataset(data::ClientDataSet* value);
    rpc::DCOMConnection* Servidor() const { return FServidor; }
    TVNotasModel& SetServidor(rpc::DCOMConnection* value);
    const QString& TituloForma() const { return FTituloForma; }
    TVNotasModel& setTituloForma(const QString& v);
    const QString& Forma() const { return FForma; }
    TVNotasModel& setForma(const QString& v);
    const QString& Campo() const { return FCampo; }
    TVNotasModel& setCampo(const QString& v);
    const QString& Usuario() const { return FUsuario; }
    TVNotasModel& setUsuario(const QString& v);

    // The resource name of the picture shown: kSinNotas or kConNotas.
    const QString& Picture() const { return FPicture; }
    void setPicture(const QString& resource);
    std::function<void(const QString&)> OnPictureChanged;
    // The button's own click event, run first (the host form refreshes the picture there).
    std::function<void()> OnClick;

    // Raises "La propiedad DataSet no ha sido asiganda." when Campo is set without DataSet.
    void Click();
    // Whether the whole form (no field) has notes for the user.
    bool ExistenNotas();
    // The value of the field Campo as text (integers, floats and dates in the platform's text).
    QString RetornarValorCampo() const;

    void AfterPostDataset(data::ClientDataSet& DataSet);
    void BeforeScrollDataset(data::ClientDataSet& DataSet);

  private:
    void restoreHandlers();
    void followField();

    data::ClientDataSet* FDataSet = nullptr;
    rpc::DCOMConnection* FServidor = nullptr;
    QString FTituloForma, FForma, FCampo, FUsuario;
    QString FPicture = kSinNotas;
    data::ClientDataSet::Event FDataSetAfterScroll;
    data::ClientDataSet::Event FDataSetAfterPost;
};

}  // namespace veltra::notes
