// CapturaModel: the list-of-values dialog (TCaptura) apart from drawing. It runs the list
// statement on the application server through the provider "DtsPTemporal" in its dataset CdsTmp,
// opens it empty and then with every row (Tag 0) or through the query-by-example dialog first,
// offers the columns to search by (code = field name, text = its title), searches incrementally
// by the start of the chosen column's text (any case), and on accept collects the values of the
// requested columns of the current row.
// The widget shows it through the presenter; the query-by-example dialog is shown through
// qbePresenter. One instance serves every list (the Captura global of lov.h).
// Main thread only.
#pragma once

#include "controls/s_client_dataset.h"
#include "qbe/qbe_dialog_model.h"
#include "qbe/qbe_engine.h"

#include <QDate>
#include <QStringList>
#include <functional>
#include <memory>

namespace veltra::rpc {
class DCOMConnection;
}

namespace veltra::controls {

class CapturaModel {
  public:
    // Shows the dialog modally; true when it closed with accept.
    using Presenter = std::function<bool(CapturaModel&)>;

    CapturaModel();
    ~CapturaModel();

    CapturaModel& setPresenter(Presenter p);
    CapturaModel& setQbePresenter(qbe::QbeDialogModel::Presenter p);
    const qbe::QbeDialogModel::Presenter& qbePresenter() const { return qbePresenter_; }

    // The list dialog without a lookup button; Valores is replaced only when values were picked.
    bool BusquedaText(rpc::DCOMConnection* pDcServer, const QStringList& SQL, const QStringList& Variables,
                      QStringList& Valores, const QStringList& Titulos, const QString& Titulo);

    // --- the dialog's state
    SClientDataSet& CdsTmp() { return *cdsTmp_; }
    qbe::QbeEngine& VSDBQbe1() { return *qbe_; }
    const QString& Caption() const { return caption_; }
    bool FBoAbrir = true;     // open with every row listed
    bool DobleClick = false;  // the last pick was made by double click
    QStringList apTitulos;    // titles of the current list
    QString Cadena;           // the last search text that converted
    QStringList FValores;     // values picked
    QStringList FVariables;   // columns asked for
    // CmbCampos: one entry per field of CdsTmp.
    const QStringList& camposCodigos() const { return camposCodigos_; }
    const QStringList& camposTextos() const { return camposTextos_; }
    int campo() const { return campo_; }
    void setCampo(int index);  // choosing another column (the widget empties both boxes)

    // On showing: the list opens (or the QBE dialog runs first) and the columns are offered.
    void onShow();
    // "Aceptar" is enabled only while the list holds a row.
    bool canAccept() const;
    // A search text typed: false when it does not convert to the chosen column's type (the
    // widget then puts Cadena back and empties the value box); else the first row whose column
    // starts with it (any case) becomes current, and Cadena keeps it.
    bool search(const QString& text);
    // "Aceptar": the values of FVariables in the current row go to FValores. False when a blank
    // variable line stopped it (after its message); a column that is not in the list raises.
    bool Aceptar();
    // A double click: with rows, what "Aceptar" does, and DobleClick; true when the dialog closes.
    bool dobleClick();
    // "Versión " + yy + ".0 " + yyyy of the date.
    static QString versionText(const QDate& date);

  private:
    void afterOpen();
    void fillCampos();

    Presenter presenter_;
    qbe::QbeDialogModel::Presenter qbePresenter_;
    std::unique_ptr<SClientDataSet> cdsTmp_;
    std::unique_ptr<qbe::QbeEngine> qbe_;
    QString caption_;
    QStringList camposCodigos_, camposTextos_;
    int campo_ = -1;
};

}  // namespace veltra::controls
