// TVNotas: the notes button a form carries (28 x 28, flat). Its picture shows whether the
// notes it follows exist ("NOTAS" none, "NOTASB" some); a click opens the notes form for the
// whole form, or, with Campo set, for the value of that field on the current record of DataSet.
// The behaviour lives in TVNotasModel; the button draws the picture and forwards the click (a
// failure of the click is shown as an error box).
// Drop it in with the parent, the dataset it follows (may be null for a whole-form button), the
// form's name and the field's name; then give it the connection and the user (SetServidor,
// setUsuario) once the session is open. The dataset and the connection must outlive the button.
// GUI thread only.
#pragma once

#include "notes/tv_notas_model.h"

#include <QToolButton>

namespace veltra::notes {

class TVNotas : public QToolButton {
    Q_OBJECT
  public:
    explicit TVNotas(QWidget* parent = nullptr, data::ClientDataSet* dataSet = nullptr,
                     const QString& forma = QString(), const QString& campo = QString());

    TVNotasModel& model() { return model_; }
    TVNotas& SetDataset(data::ClientDataSet* v);
    TVNotas& SetServidor(rpc::DCOMConnection* v);
    TVNotas& setTituloForma(const QString& v);
    TVNotas& setForma(const QString& v);
    TVNotas& setCampo(const QString& v);
    TVNotas& setUsuario(const QString& v);
    // Asks the server whether the whole form has notes and shows the answer.
    bool ExistenNotas();
    // The picture shown: "NOTAS" or "NOTASB".
    QString picture() const { return model_.Picture(); }
    // Shows the picture of a resource name ("NOTAS" or "NOTASB").
    void setPicture(const QString& resource);

  signals:
    // The button's own click event, before the notes form opens.
    void notasClicked();

  protected:
    // A flat button shows no focus of its own in Fusion: a frame in the highlight colour does.
    void paintEvent(QPaintEvent* e) override;

  private:
    void clickNotas();
    TVNotasModel model_;
};

}  // namespace veltra::notes
