/*
 * Runs one list lookup at a time over a dataset and a query engine that are reused between calls.
 * BusquedaText() resets the state, opens the statement with a condition no row meets and hands
 * control to the presenter. While the dialog is up, onShow() loads the rows, search() moves the
 * current row and Aceptar() reads the picked values from that row into FValores. They are copied
 * to the caller before the dataset closes.
 */
#include "controls/captura_model.h"

#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/ui/dialogs.h"

namespace veltra::controls {

CapturaModel::CapturaModel()
    : cdsTmp_(std::make_unique<SClientDataSet>()), qbe_(std::make_unique<qbe::QbeEngine>()) {
    cdsTmp_->setName(QStringLiteral("CdsTmp")).setProviderName(QStringLiteral("DtsPTemporal"));
    cdsTmp_->setAutoApply(false);
    cdsTmp_->AfterOpen = [this](data::ClientDataSet&) { afterOpen(); };
    qbe_->setPermiteFiltro(false).setRefrescar(true).setOwnerName(QStringLiteral("TCaptura"));
    qbe_->SetDataset(cdsTmp_.get());
}

CapturaModel::~CapturaModel() {
    // The handler captures this, so it is dropped before the members start to be destroyed.
    cdsTmp_->AfterOpen = nullptr;
}

CapturaModel& CapturaModel::setPresenter(Presenter p) {
    presenter_ = std::move(p);
    return *this;
}

CapturaModel& CapturaModel::setQbePresenter(qbe::QbeDialogModel::Presenter p) {
    qbePresenter_ = std::move(p);
    return *this;
}

bool CapturaModel::BusquedaText(rpc::DCOMConnection* pDcServer, const QStringList& SQL,
                                const QStringList& Variables, QStringList& Valores,
                                const QStringList& Titulos, const QString& Titulo) {
    DobleClick = false;
    FVariables.clear();
    FValores.clear();
    FVariables = Variables;
    caption_ = Titulo;

    cdsTmp_->Close();
    cdsTmp_->setRemoteServer(pDcServer ? &pDcServer->Provider() : nullptr);
    cdsTmp_->SetCommandText(QString());
    cdsTmp_->SetCommandText(SQL.join(QStringLiteral("\r\n")));
    qbe_->SetDataset(cdsTmp_.get());
    // Set before the queries below, because afterOpen() reads the titles each time the dataset
    // opens.
    apTitulos = Titulos;

    // A plain text test on each line, in any case, decides how a condition is joined on: "select a
    // from t" gives Tag 0 and " WHERE 1=0", while a line with "where b=2" gives Tag 1 and " AND
    // 1=0".
    bool hasWhere = false;
    for (const QString& line : SQL) hasWhere = hasWhere || line.toUpper().contains(QLatin1String("WHERE"));
    qbe_->setTag(hasWhere ? 1 : 0);

    if (fmt::settings().shortDateFormat.trimmed().isEmpty()) {
        fmt::FormatSettings s = fmt::settings();
        s.shortDateFormat = QStringLiteral("dd/MM/yyyy");
        // The default goes into the shared settings, so it stays in force after this call.
        fmt::setSettings(s);
    }
    qbe_->setFormatoFecha(fmt::settings().shortDateFormat).setRefrescar(true);
    qbe_->Inicializar(false);

    qbe_->Vquery(hasWhere ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));

    const bool accepted = presenter_ && presenter_(*this);
    // With nothing picked, the caller's list keeps what it held.
    if (!FValores.isEmpty()) Valores = FValores;
    cdsTmp_->Close();
    return DobleClick || accepted;
}

void CapturaModel::onShow() {
    if (FBoAbrir)
        qbe_->Vquery(QString());
    else
        qbe_->Click(qbePresenter_);
    // Must follow the query, since it lists the fields of the dataset as just opened.
    fillCampos();
    Cadena.clear();
}

void CapturaModel::fillCampos() {
    camposCodigos_.clear();
    camposTextos_.clear();
    for (int i = 0; i < cdsTmp_->FieldCount(); ++i) {
        const QString name = cdsTmp_->Fields(i).FieldName();
        camposCodigos_ << name;
        // A column beyond the last title falls back to its field name.
        camposTextos_ << (apTitulos.isEmpty() ? name : apTitulos.value(i, name));
    }
    campo_ = camposCodigos_.isEmpty() ? -1 : 0;
}

void CapturaModel::setCampo(int index) {
    // An index out of range becomes -1, which makes search() accept the text without looking for
    // it.
    campo_ = index >= 0 && index < camposCodigos_.size() ? index : -1;
    Cadena.clear();
}

void CapturaModel::afterOpen() {
    if (apTitulos.isEmpty()) return;
    // A count mismatch leaves every label alone; past this check, apTitulos[i] below stays within
    // the list.
    if (apTitulos.size() != cdsTmp_->FieldCount()) {
        ui::dialogs().ShowMessage(QStringLiteral("[Error en TITULOS][Falta definicion de titulos]"));
        return;
    }
    for (int i = 0; i < cdsTmp_->FieldCount(); ++i) cdsTmp_->Fields(i).setDisplayLabel(apTitulos[i]);
}

bool CapturaModel::canAccept() const {
    return cdsTmp_->Active() && cdsTmp_->RecordCount() > 0;
}

bool CapturaModel::search(const QString& text) {
    // Empty text counts as valid and leaves both Cadena and the current row as they were.
    if (text.isEmpty()) return true;
    if (campo_ < 0 || !cdsTmp_->Active()) return true;
    data::Field& f = cdsTmp_->FieldByName(camposCodigos_[campo_]);
    // the text must read as a value of the column's type
    bool converts = true;
    if (f.IsNumeric()) {
        double d = 0;
        converts = fmt::tryStrToFloat(text, d);
    } else if (f.IsDateTime()) {
        dt::TDateTime d = 0;
        converts = fmt::tryStrToDateTime(text, d);
        // a date being typed reads as a date only when complete: any start of one is allowed
        if (!converts) {
            // "12/0" passes as the start of a date, "12/x" does not.
            static const QRegularExpression partial(QStringLiteral("^[0-9/\\-.: ]*$"));
            converts = partial.match(text).hasMatch();
        }
    }
    if (!converts) return false;
    Cadena = text;
    // The scan moves the dataset's own cursor. A match leaves it on the row found; without one,
    // the bookmark brings it back. Controls are disabled meanwhile and enabled again on both the
    // normal and the throwing path.
    const data::TBookmark here = cdsTmp_->GetBookmark();
    cdsTmp_->DisableControls();
    bool found = false;
    try {
        for (cdsTmp_->First(); !cdsTmp_->Eof(); cdsTmp_->Next()) {
            // Either the displayed text or the plain value may match; only the displayed one is
            // trimmed first.
            if (f.DisplayText().trimmed().startsWith(text, Qt::CaseInsensitive) ||
                f.AsString().startsWith(text, Qt::CaseInsensitive)) {
                found = true;
                break;
            }
        }
        if (!found && here >= 0) cdsTmp_->GotoBookmark(here);
    } catch (...) {
        cdsTmp_->EnableControls();
        throw;
    }
    cdsTmp_->EnableControls();
    return true;
}

// Appends to FValores in the order of FVariables, relying on BusquedaText() having emptied it.
// Each name is stored back trimmed and in upper case.
bool CapturaModel::Aceptar() {
    for (int i = 0; i < FVariables.size(); ++i) {
        const QString name = FVariables[i].toUpper().trimmed();
        if (name.isEmpty()) {
            ui::dialogs().MessageDlg(QStringLiteral("[Error en VARIABLES][Linea (") + QString::number(i + 1) +
                                         QStringLiteral(") vacia ]"),
                                     ui::mtInformation, ui::mbOK);
            return false;
        }
        FVariables[i] = name;
        FValores << cdsTmp_->FieldByName(name).AsString();
    }
    return true;
}

bool CapturaModel::dobleClick() {
    if (!canAccept()) return false;
    Aceptar();
    DobleClick = true;
    return true;
}

// A date in 2005 gives "Versión 05.0 2005".
QString CapturaModel::versionText(const QDate& date) {
    return QStringLiteral("Versión ") + date.toString(QStringLiteral("yy")) + QStringLiteral(".0 ") +
           date.toString(QStringLiteral("yyyy"));
}

}  // namespace veltra::controls
