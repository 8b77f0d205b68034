// LookupField: the lookup button (TVPField) apart from drawing. It carries a list of values: the
// statement that lists the candidate rows (SQL), its column titles (Titulos), the window title
// (Titulo), the columns whose values come back (Variables) and the values picked (Valores), the
// server connection the statement runs through (Servidor) and, for typed-code validation, the
// dataset and destination fields (DataSet, Destino). LOVText (lov.h) opens the list for it.
//
// Typed-code validation: Conectar_Eventos connects every live lookup whose Validate is on to the
// first destination field of its dataset; a value assigned to that field is then looked up in the
// list statement on the shared dataset Query (supplied by the host). The typed value travels as a
// bound parameter of the statement (":PVALOR_VP"), never inside its text, and AliasField must be
// a plain name. A rejected value shows " Valor para campo [label] no valido " and abandons the
// assignment with EAbort: the field keeps its previous value with AbortOnError, else it is
// cleared.
//
// Ownership: the connection, datasets and Query are not owned. Main thread only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace veltra::rpc {
class DCOMConnection;
}
namespace veltra::data {
class ClientDataSet;
class Field;
}  // namespace veltra::data

namespace veltra::controls {

class LookupField {
  public:
    using TNotifyEvent = std::function<void(LookupField& Sender)>;
    using TFieldNotifyEvent = std::function<void(data::Field&)>;

    inline static const QString kParamValor = QStringLiteral("PVALOR_VP");
    static constexpr int kMaxVP = 30;

    LookupField();
    virtual ~LookupField();
    LookupField(const LookupField&) = delete;
    LookupField& operator=(const LookupField&) = delete;

    // --- properties
    const QString& Name() const { return FName; }
    LookupField& setName(const QString& v);
    int Tag() const { return FTag; }  // 0: the list opens with every row; else the QBE dialog first
    LookupField& setTag(int v);
    bool AbortOnError() const { return FAbort; }
    LookupField& setAbortOnError(bool v);
    rpc::DCOMConnection* Servidor() const { return FSERVIDOR; }
    LookupField& SetServidor(rpc::DCOMConnection* v);
    data::ClientDataSet* DataSet() const { return FDataSet; }
    LookupField& SetDataSet(data::ClientDataSet* v);
    const QString& Titulo() const { return FTitulo; }
    LookupField& setTitulo(const QString& v);
    const QString& AliasField() const { return FAliasField; }
    LookupField& setAliasField(const QString& v);
    const QString& LookUpField() const { return FLookupField; }
    LookupField& setLookUpField(const QString& v);
    const QString& LookUpValue() const { return FLookupValue; }
    LookupField& setLookUpValue(const QString& v);
    const QString& DataBaseName() const { return FDataBase; }
    LookupField& setDataBaseName(const QString& v);
    bool Validate() const { return FValidate; }
    LookupField& setValidate(bool v);
    // Raised before a validation so that the host can set SQL; the sender is this lookup.
    TNotifyEvent AssignSQL;

    // The lists; each setter copies.
    const QStringList& Variables() const { return Fvariables; }
    LookupField& SetVariables(const QStringList& v);
    const QStringList& Valores() const { return Fvalores; }
    LookupField& SetValores(const QStringList& v);
    const QStringList& SQL() const { return FSQL; }
    LookupField& SetSQL(const QStringList& v);
    LookupField& SetSQL(const QString& text);  // one line per line of text
    const QStringList& Destino() const { return FDestino; }
    LookupField& SetDestino(const QStringList& v);
    const QStringList& Titulos() const { return FTitulos; }
    LookupField& SetTitulos(const QStringList& v);
    // Empties SQL, Valores, Variables, Destino and Titulos.
    void Inicializar();

    // --- typed-code validation
    // True when fully configured; otherwise shows the first failing message as an error.
    bool Validar_Parametros();
    // Connects every live lookup with Validate on (once per application); a misconfigured one,
    // or more than 30, ends the application after the message.
    static void Conectar_Eventos();
    // The validation handler of a connected field (handled by the lookup under the field's Tag).
    static void Validar_Campo(data::Field& field);
    static void Ejecutar_Eventos(LookupField& Componente, data::Field& Field);
    // The registry: VPFields(1..MaxVP).
    static LookupField* VPFields(int i);
    static int MaxVP();
    // Forgets every connection (a module loaded again starts afresh; tests).
    static void resetRegistry();
    // The shared dataset validations run on; supplied by the host (not owned).
    static data::ClientDataSet* Query();
    static void setQuery(data::ClientDataSet* query);

    // The statement a validation of `value` runs (SQL after the condition is put in), and its
    // condition; raises when AliasField or the first variable is not a plain name.
    QString condition() const;
    static QStringList withCondition(const QStringList& sql, const QString& condition);

  private:
    void validar(data::Field& field);

    bool FAbort = false;
    rpc::DCOMConnection* FSERVIDOR = nullptr;
    data::ClientDataSet* FDataSet = nullptr;
    QString FName;
    int FTag = 0;
    QString FTitulo = QStringLiteral(" Lista de Valores ");
    QString FAliasField;
    QString FLookupField;
    QString FLookupValue;
    QStringList Fvariables, Fvalores, FSQL, FDestino, FTitulos;
    QString FDataBase;
    TFieldNotifyEvent FOnValidate;
    TFieldNotifyEvent FOnChange;
    bool FValidate = false;
};

// A plain SQL name: a letter or underscore, then letters, digits or underscores.
bool isPlainName(const QString& name);

}  // namespace veltra::controls
