#include "controls/lookup_field.h"

#include "controls/e_abort.h"
#include "platform/data/client_dataset.h"
#include "platform/error.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"

#include <QRegularExpression>
#include <array>

namespace veltra::controls {

namespace {

struct Registry {
    QList<LookupField*> live;                                // every lookup, in creation order
    std::array<LookupField*, LookupField::kMaxVP + 1> vp{};  // VPFields[1..30]
    int maxVP = 0;
    data::ClientDataSet* query = nullptr;
};

Registry& registry() {
    static Registry r;
    return r;
}

void showError(const QString& msg) {
    ui::dialogs().MessageDlg(msg, ui::mtError, ui::mbOK);
}

QString prefix(const QString& name) {
    return QStringLiteral(" Error en parametrización de componente [") + name + QStringLiteral("] ");
}

}  // namespace

bool isPlainName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

LookupField::LookupField() {
    registry().live << this;
}

LookupField::~LookupField() {
    Registry& r = registry();
    r.live.removeAll(this);
    for (auto& p : r.vp)
        if (p == this) p = nullptr;
}

LookupField& LookupField::setName(const QString& v) {
    FName = v;
    return *this;
}
LookupField& LookupField::setTag(int v) {
    FTag = v;
    return *this;
}
LookupField& LookupField::setAbortOnError(bool v) {
    FAbort = v;
    return *this;
}
LookupField& LookupField::SetServidor(rpc::DCOMConnection* v) {
    FSERVIDOR = v;
    return *this;
}
LookupField& LookupField::SetDataSet(data::ClientDataSet* v) {
    FDataSet = v;
    return *this;
}
LookupField& LookupField::setTitulo(const QString& v) {
    FTitulo = v;
    return *this;
}
LookupField& LookupField::setAliasField(const QString& v) {
    FAliasField = v;
    return *this;
}
LookupField& LookupField::setLookUpField(const QString& v) {
    FLookupField = v;
    return *this;
}
LookupField& LookupField::setLookUpValue(const QString& v) {
    FLookupValue = v;
    return *this;
}
LookupField& LookupField::setDataBaseName(const QString& v) {
    FDataBase = v;
    return *this;
}
LookupField& LookupField::setValidate(bool v) {
    FValidate = v;
    return *this;
}
LookupField& LookupField::SetVariables(const QStringList& v) {
    Fvariables = v;
    return *this;
}
LookupField& LookupField::SetValores(const QStringList& v) {
    Fvalores = v;
    return *this;
}
LookupField& LookupField::SetSQL(const QStringList& v) {
    FSQL = v;
    return *this;
}
LookupField& LookupField::SetSQL(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    FSQL = text.isEmpty() ? QStringList() : text.split(breaks);
    return *this;
}
LookupField& LookupField::SetDestino(const QStringList& v) {
    FDestino = v;
    return *this;
}
LookupField& LookupField::SetTitulos(const QStringList& v) {
    FTitulos = v;
    return *this;
}

void LookupField::Inicializar() {
    FSQL.clear();
    Fvalores.clear();
    Fvariables.clear();
    FDestino.clear();
    FTitulos.clear();
}

bool LookupField::Validar_Parametros() {
    QString msg;
    if (FDataBase.trimmed().isEmpty()) {
        msg = QStringLiteral(" Error pendiente definir nombre de base de datos en [") + FName +
              QStringLiteral("]");
    } else if (!FDataSet) {
        msg = QStringLiteral(" Error pendiente definir query destino en [") + FName + QStringLiteral("]");
    } else if (Fvariables.size() != FDestino.size()) {
        msg = prefix(FName) + QStringLiteral("número de campos en variables y destino deben ser iguales ");
    } else if (Fvariables.isEmpty()) {
        msg = prefix(FName) + QStringLiteral("campos en variables y destino no definidos ");
    } else {
        for (const QString& d : FDestino) {
            if (!FDataSet->FindField(d.trimmed())) {
                msg = prefix(FName) + QStringLiteral("\r el campo [") + d.trimmed() +
                      QStringLiteral("] no fue encontrado en query [") + FDataSet->Name() +
                      QStringLiteral("]");
                break;
            }
        }
        const QString alias = FAliasField.trimmed();
        if (msg.isEmpty() && alias.contains(QLatin1Char('.')))
            msg = prefix(FName) + QStringLiteral("\r caracter [.] no valido en propiedad [AliasName] ");
        // the alias goes into the statement's text: nothing but a plain name may
        if (msg.isEmpty() && !alias.isEmpty() && !isPlainName(alias))
            msg = prefix(FName) + QStringLiteral("\r nombre no valido en propiedad [AliasName] ");
    }
    if (msg.isEmpty()) return true;
    showError(msg);
    return false;
}

void LookupField::Conectar_Eventos() {
    Registry& r = registry();
    r.maxVP = 0;
    r.vp.fill(nullptr);
    for (LookupField* b : QList<LookupField*>(r.live)) {
        if (!b->FValidate) continue;
        if (!b->Validar_Parametros()) {
            ui::application().Terminate();
            return;
        }
        if (++r.maxVP > kMaxVP) {
            showError(QStringLiteral(
                          " Error se ha superado el máximo número \r de componentes lupa por aplicación [") +
                      QString::number(kMaxVP) + QStringLiteral("]"));
            r.maxVP = kMaxVP;
            ui::application().Terminate();
            return;
        }
        data::Field& f = b->FDataSet->FieldByName(b->FDestino.first().trimmed());
        b->FOnValidate = f.OnValidate;
        b->FOnChange = f.OnChange;
        f.setTag(r.maxVP);
        f.OnChange = nullptr;
        f.OnValidate = &LookupField::Validar_Campo;
        r.vp[r.maxVP] = b;
    }
}

LookupField* LookupField::VPFields(int i) {
    return i >= 1 && i <= kMaxVP ? registry().vp[i] : nullptr;
}

int LookupField::MaxVP() {
    return registry().maxVP;
}

void LookupField::resetRegistry() {
    registry().vp.fill(nullptr);
    registry().maxVP = 0;
}

data::ClientDataSet* LookupField::Query() {
    return registry().query;
}

void LookupField::setQuery(data::ClientDataSet* query) {
    registry().query = query;
}

void LookupField::Validar_Campo(data::Field& field) {
    LookupField* b = VPFields(field.Tag());
    if (!b) throw Error(QStringLiteral("Campo [%1] sin componente lupa").arg(field.FieldName()));
    b->validar(field);
}

void LookupField::Ejecutar_Eventos(LookupField& Componente, data::Field& Field) {
    if (Componente.FOnValidate) Componente.FOnValidate(Field);
    if (Componente.FOnChange) Componente.FOnChange(Field);
}

QString LookupField::condition() const {
    const QString alias = FAliasField.trimmed();
    const QString column = Fvariables.value(0).trimmed();
    if (!alias.isEmpty() && !isPlainName(alias))
        throw Error(prefix(FName) + QStringLiteral("nombre no valido en propiedad [AliasName] "));
    if (!isPlainName(column))
        throw Error(prefix(FName) + QStringLiteral("campo [") + column +
                    QStringLiteral("] no valido en variables "));
    return QStringLiteral(" ") + (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) + column +
           QStringLiteral(" = :") + kParamValor + QLatin1Char(' ');
}

QStringList LookupField::withCondition(const QStringList& sql, const QString& condition) {
    QStringList out = sql;
    for (QString& line : out) {
        const int at = line.toUpper().indexOf(QLatin1String("WHERE"));
        if (at < 0) continue;
        line.insert(at + 5, condition + QStringLiteral(" and "));
        return out;
    }
    out << QStringLiteral("WHERE ") + condition;
    return out;
}

void LookupField::validar(data::Field& field) {
    if (field.IsNull()) {
        FLookupValue.clear();
        Ejecutar_Eventos(*this, field);
        return;
    }
    if (AssignSQL) AssignSQL(*this);
    FSQL = withCondition(FSQL, condition());

    data::ClientDataSet* q = Query();
    if (!q) throw Error(QStringLiteral("No se ha definido la consulta de validación de componentes lupa"));
    // The typed value is bound with the destination field's type: text, dates and numbers reach
    // the database as values, so quotes, wildcards or statements typed in the code stay data.
    q->Close();
    q->setCommandText(QString());
    q->setCommandText(FSQL.join(QStringLiteral("\r\n")));
    q->GetParams().Clear();
    data::Param& p = q->GetParams().CreateParam(field.DataType(), kParamValor);
    p.setValue(field.Value());

    bool found = false;
    QString lookUp;
    bool lookUpMissing = false;
    try {
        q->Open();
        q->First();
        found = !q->IsEmpty();
        if (found && !FLookupField.isEmpty()) {
            if (data::Field* lf = q->FindField(FLookupField))
                lookUp = lf->AsString();
            else
                lookUpMissing = true;
        }
        q->Close();
    } catch (...) {
        q->Close();
        throw;
    }

    if (!found) {
        showError(QStringLiteral(" Valor para campo [") + field.DisplayLabel() +
                  QStringLiteral("] no valido "));
        if (!FAbort) field.Clear();
        throw EAbort();
    }
    FLookupValue = lookUp;
    if (lookUpMissing)
        showError(QStringLiteral(" Error de parametrización de componente [") + FName +
                  QStringLiteral("] campo LookUpField [") + FLookupField +
                  QStringLiteral("] no encontrado en query de consulta "));
    Ejecutar_Eventos(*this, field);
}

}  // namespace veltra::controls
