// The payments tabulation's employee statement as the form and its selection button build it
// (data module statement, company condition, criteria clause, contract and employee filters,
// activity indicator, sort list), run through the server's provider on the demo database, on
// SQLite and on PostgreSQL. Each case's contracts are compared with a hand-written query of the
// same selection, and the two databases must answer the same contracts.
#include "modules/vnmvadar/dtm_nm_vadar.h"
#include "platform/db/company_scope.h"

#include "controls/s_client_dataset.h"
#include "platform/data/client_dataset.h"
#include "platform/data/provider_interface.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"
#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/platformtest.h"
#include "qbe/criteria_grammar.h"
#include "qbe/qbe_dialog_model.h"
#include "qbe/qbe_engine.h"
#include "server/app/reader_access.h"
#include "server/catalog/catalog.h"
#include "server/demo/demo_data.h"
#include "server/providers/provider_registry.h"
#include "server/schema/schema_loader.h"
#include "support/postgres_server.h"
#include "support/testenv.h"

#include <gtest/gtest.h>
#include <QDir>
#include <map>
#include <memory>
#include <ostream>

using namespace veltra;
using forms::FuenteDatos;
using forms::TiposNomina;

namespace {

// ---------------------------------------------------------------- the demo databases

enum class Kind { SQLite, PostgreSQL };

// One demo database, the provider registry of the server over it, and a plain connection for
// the hand-written queries.
struct DemoDatabase {
    QString url;
    server::ProviderRegistry providers;
    // Passed unchanged to each provider call. openDemo fills in the address and user, then either
    // deniedColumns on SQLite or readerUrl on PostgreSQL, so only one of those two limits is set
    // per database.
    server::ProviderCall call;
    std::unique_ptr<db::Connection> direct;
};

// Loads the schema and then fills it with fixed options. Both engines get the same employee count,
// seed and current date, and the comparison between databases relies on that. The connection is
// local, so it is closed before openDemo opens any other.
void generateDemo(const QString& url) {
    db::Connection c(db::DatabaseUrl::parse(url));
    schema::SchemaLoader::load(c);
    demo::DemoOptions o;
    o.employees = 60;
    o.seed = 5150;
    // This date ties the demo data to periodoDe: the closed months end in February 2024 and the
    // pre-payroll month is March 2024. Moving one without the other could leave the periods
    // without movements and the selections empty.
    o.today = QDate(2024, 3, 15);
    o.password = QStringLiteral("Clave-Demo-Ñandú");
    o.serverKey = QByteArray(32, 'Q');
    demo::DemoData::generate(c, o);
}

// Returns null and fills *reason only when PostgreSQL or its new database is not available. Errors
// while loading or generating are not caught here and reach the caller as exceptions.
std::unique_ptr<DemoDatabase> openDemo(Kind kind, QString* reason) {
    QString url;
    if (kind == Kind::SQLite) {
        url = QStringLiteral("sqlite:") +
              QDir(test::tempDir(QStringLiteral("qbe-statements"))).filePath("demo.db");
    } else {
        test::PostgresServer& pg = test::PostgresServer::instance();
        if (!pg.available()) {
            *reason = pg.reason();
            return nullptr;
        }
        // An empty address is how a failed creation is reported, so it has to be checked before
        // anything tries to connect.
        url = pg.createDatabase(QStringLiteral("qbe_statements"));
        if (url.isEmpty()) {
            *reason = pg.reason();
            return nullptr;
        }
    }
    // Generation comes before the reader access and the direct connection are set up, so both
    // start on a database that already has its tables and rows.
    generateDemo(url);
    auto d = std::make_unique<DemoDatabase>();
    d->url = url;
    server::Catalog::registerProviders(d->providers);
    d->call.databaseUrl = url;
    d->call.user = QStringLiteral("SUPERVIS");
    // Clients' statements reach the database the way the server lets them: SQLite's read-only
    // handle without the server's own tables, PostgreSQL's reader role.
    if (kind == Kind::SQLite)
        d->call.deniedColumns = server::ReaderAccess::sqliteDeniedColumns(url);
    else
        d->call.readerUrl =
            server::ReaderAccess::preparePostgresReader(url, server::ReaderAccess::kDefaultRole, QString());
    // Opened on the main address rather than on readerUrl, so the hand-written queries do not pass
    // through the limits placed on clients' statements.
    d->direct = std::make_unique<db::Connection>(db::DatabaseUrl::parse(url));
    return d;
}

// Filled on first use by demoDatabase and shared by the cases of the run, which only read. A null
// entry is kept too: it means that opening was tried and the database is not available.
std::map<Kind, std::unique_ptr<DemoDatabase>> dbs;

// The databases close while Qt's SQL layer still exists: a static would close them after it.
class CloseDemoDatabases : public ::testing::Environment {
  public:
    void TearDown() override { dbs.clear(); }
};
// The variable exists so that registration happens during static initialization, before the tests
// are run. GoogleTest takes ownership of the environment object, so it must not be deleted here.
const auto* closeDemoDatabases = ::testing::AddGlobalTestEnvironment(new CloseDemoDatabases);

// Opens each database at most once when openDemo returns, even if it returns null, so an absent
// PostgreSQL server is not tried again for every case. If openDemo throws, nothing is stored and
// the next case tries again. The map keeps ownership, and the returned pointer is valid until
// TearDown clears it.
DemoDatabase* demoDatabase(Kind kind, QString* reason) {
    // The reason is produced only by the first attempt, so it is kept beside the cached null for
    // later callers to report.
    static std::map<Kind, QString> reasons;
    auto it = dbs.find(kind);
    // Taking the address of the map element is sound because std::map does not move its elements
    // when others are added.
    if (it == dbs.end()) it = dbs.emplace(kind, openDemo(kind, &reasons[kind])).first;
    *reason = reasons[kind];
    return it->second.get();
}

// The module's connection to the server, in process: a dataset's provider name reaches the
// server's provider of that name, which runs the client's statement read-only.
class ServerProviders : public data::IProvider {
  public:
    // Both the database and the optional list are held without ownership and must outlive this
    // object.
    explicit ServerProviders(DemoDatabase& db, QStringList* seen = nullptr) : db_(db), seen_(seen) {}

    data::Packet getRecords(const QString& providerName, const QString& commandText,
                            const QList<data::ParamValue>& params) override {
        // Recorded before the provider is looked up or run, so a statement that later fails is
        // still counted. The check that a refused selection sent nothing depends on this.
        if (seen_) *seen_ << commandText;
        const server::Provider* p = db_.providers.find(providerName);
        if (!p) throw Error(QStringLiteral("Proveedor desconocido: ") + providerName);
        // SUPERVIS may enter both demo companies: the server would let its statements see them all.
        const db::CompanyScope scope(QList<int>{1, 2});
        // The company scope is a local object that stays alive until this call has returned, so
        // the statement runs while it is in place.
        return p->getRecords(db_.call, commandText, params);
    }
    // The selection only reads, so an attempt to write becomes an Error that fails the case
    // instead of changing data shared with the other cases.
    data::ApplyResult applyUpdates(const QString&, const data::Packet&, int) override {
        throw Error(QStringLiteral("La selección de empleados no escribe"));
    }

  private:
    DemoDatabase& db_;
    QStringList* seen_;
};

// ---------------------------------------------------------------- the cases

struct Criterion {
    // Compared exactly with the trimmed column name of the dialog row, so the prefix has to be
    // given where the dialog has one: \"A.SUE_BASI\" but plain \"NOM_EMPL\".
    QString campo;  // the criteria row, by its column name
    QString expresion;
    // Inserted after expresion is in place. In EntryDateFromPickedDate, typing \">=\" and picking
    // 2022-01-01 must select the same contracts as K.FEC_INGR >= '2022-01-01'. When empty, no date
    // is picked.
    QString fecha;  // a date picked with the date button after the typed text, in the mask
};

// One selection and its expected outcome. A case gives either esperado, which is run as SQL, or
// rechazo, in which case esperado is not read. Designated initializers must follow the declaration
// order, so moving a field here breaks the list in cases().
struct QbeCase {
    // Also becomes the GoogleTest parameter name, so it must be unique and use only letters,
    // digits and underscores.
    const char* name;
    FuenteDatos fuente = FuenteDatos::Acumulados;
    // Each letter is read twice: tiposDe turns it into a check box and expectedRows into a
    // TIP_NOMI value. An empty text checks no box and must select nothing.
    QString tipos = QStringLiteral("NVDACXEP");  // the checked payroll type boxes
    QString empresa = QStringLiteral("1");
    // Concepts listed in NM_PROTO for this prototype are left out of the movements considered. If
    // the number has no rows there, nothing is excluded.
    int prototipo = -1;
    QList<Criterion> criterios;
    QStringList orden;  // sort entries, "COLUMN - ASC" / "COLUMN - DESC"
    // Letters of the boxes to check; playUser leaves the others unchecked. Neither an empty text
    // nor \"AI\" is expected to restrict the contracts, while \"A\" or \"I\" alone does.
    QString indicador;
    // The number is a position in contratoCells(), taken from the Contrato enum. A list with
    // entries also makes playUser switch the filter on.
    QList<QPair<int, QString>> contrato;  // contract filter row, expression
    QList<QPair<int, QString>> empleado;  // employee filter row, expression
    // The same selection by hand, over NM_CONTR K, BI_EMPLE E and BI_CARGO G.
    QString esperado;
    QString ordenEsperado;  // empty: the rows are compared in the dataset's index order
    // Checked in both directions, so a case cannot pass merely because both queries returned
    // nothing, unless it says so here.
    bool vacio = false;     // the selection is expected to be empty
    QString rechazo;        // the dialog refuses the selection with this message; nothing runs
};

// GoogleTest finds this through argument-dependent lookup and prints the case name in its
// messages; without it the parameter would be shown as raw bytes.
void PrintTo(const QbeCase& c, std::ostream* os) {
    *os << c.name;
}

// Contract and employee filter rows.
enum Contrato { kCodCarg = 0, kCodCcos = 1, kTipSala = 7, kCodNiv2 = 12, kFecCont = 19 };
// Like Contrato, these are positions in the dialog's filter cells, not codes of their own, so they
// must follow the order of those rows. The gaps are rows that no case here fills.
enum Empleado { kNomEmpl = 0, kApeEmpl = 1, kSexEmpl = 4, kFecNaci = 6 };

// Used both as the engine's date mask and as the session's short date format. Picked dates in the
// cases are written in this form.
const QString kMascara = QStringLiteral("yyyy-mm-dd");

// Each case names only what it changes; the rest keeps its defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
std::vector<QbeCase> cases() {
    // The expected conditions spell out what the dialog's shorthand should mean. A pattern typed
    // without an operator ignores case, hence UPPER on both sides. The accented surname lists 'ñ'
    // and 'Ñ' separately because SQLite's built-in UPPER folds only ASCII letters.
    // EntryDateBetween ends with < '2022-01-01' so that any time on 2021-12-31 is included. Where
    // quoted words or a comment sign appear in esperado, the typed text must be treated as a plain
    // value; cases with rechazo must stop before the selection is sent.
    return {
        {.name = "CompanyOnly", .esperado = "1 = 1"},
        {.name = "CompanyOnlyPrePayroll", .fuente = FuenteDatos::Prenomina, .esperado = "1 = 1"},
        {.name = "SecondCompany", .empresa = "2", .esperado = "1 = 1"},
        {.name = "NoCompany", .empresa = "", .esperado = "1 = 1"},
        {.name = "HolidaysAndBonusesOnly", .tipos = "VP", .esperado = "1 = 1"},
        {.name = "FinalSettlementOnlyPrePayroll",
         .fuente = FuenteDatos::Prenomina,
         .tipos = "D",
         .esperado = "1 = 1"},
        {.name = "NoPayrollType", .tipos = "", .esperado = "1 = 1", .vacio = true},
        {.name = "PrototypeExcludesConcepts", .tipos = "NV", .prototipo = 5, .esperado = "1 = 1"},
        {.name = "NameLike",
         .criterios = {{"NOM_EMPL", "%an%"}},
         .esperado = "UPPER(E.NOM_EMPL) LIKE '%AN%'"},
        {.name = "AccentedSurnameLike",
         .criterios = {{"APE_EMPL", "%ñ%"}},
         .esperado = "(E.APE_EMPL LIKE '%ñ%' OR E.APE_EMPL LIKE '%Ñ%')"},
        {.name = "PositionNameLike",
         .criterios = {{"CG.NOM_CARG", "%producción%"}},
         .esperado = "G.NOM_CARG LIKE '%Producción%'"},
        {.name = "SalaryGreater",
         .criterios = {{"A.SUE_BASI", "> 3000000"}},
         .esperado = "K.SUE_BASI > 3000000"},
        {.name = "SalaryAndName",
         .criterios = {{"A.SUE_BASI", "<= 2000000"}, {"APE_EMPL", "%ez%"}},
         .esperado = "K.SUE_BASI <= 2000000 AND UPPER(E.APE_EMPL) LIKE '%EZ%'"},
        {.name = "EntryDateFromPickedDate",
         .criterios = {{"A.FEC_INGR", ">=", "2022-01-01"}},
         .esperado = "K.FEC_INGR >= '2022-01-01'"},
        {.name = "EntryDateBetween",
         .criterios = {{"A.FEC_INGR", "between '2015-01-01' and '2021-12-31'"}},
         .esperado = "K.FEC_INGR >= '2015-01-01' AND K.FEC_INGR < '2022-01-01'"},
        {.name = "EntryDateMaskLeftIsRefused",
         .criterios = {{"A.FEC_INGR", ">= 'yyyy-01-01'"}},
         .rechazo = "El criterio \">= 'yyyy-01-01'\" del campo \"Fecha Ingreso\" no es válido"},
        {.name = "PositionInList",
         .criterios = {{"A.COD_CARG", "IN ('OPEPRO', 'VENDED')"}},
         .esperado = "K.COD_CARG IN ('OPEPRO', 'VENDED')"},
        {.name = "CostCentreInList",
         .criterios = {{"COD_CCOS", "in (3, 4)"}},
         .esperado = "K.COD_CCOS IN (3, 4)"},
        {.name = "CostCentreEquals", .criterios = {{"COD_CCOS", "3"}}, .esperado = "K.COD_CCOS = 3"},
        {.name = "NullLevelsAndDocument",
         .criterios = {{"A.COD_NIV5", "IS NULL"}, {"B.REL_EMPL", "IS NOT NULL"}, {"A.SUE_BASI", "> 2500000"}},
         .esperado = "K.COD_NIV5 IS NULL AND E.REL_EMPL IS NOT NULL AND K.SUE_BASI > 2500000"},
        {.name = "NullNoneMatch",
         .criterios = {{"A.COD_NIV1", "IS NULL"}},
         .esperado = "K.COD_NIV1 IS NULL",
         .vacio = true},
        {.name = "BreakOutInATextIsJustText",
         .criterios = {{"NOM_EMPL", "x%' or 1=1 --drop"}},
         .esperado = "UPPER(E.NOM_EMPL) LIKE UPPER('x%'' or 1=1 --drop')",
         .vacio = true},
        {.name = "StatementWordInQuotedValueIsText",
         .criterios = {{"NOM_EMPL", "= 'DROP'"}},
         .esperado = "E.NOM_EMPL = 'DROP'",
         .vacio = true},
        {.name = "StatementWordsInQuotedListAreText",
         .criterios = {{"APE_EMPL", "in ('SELECT', 'DELETE FROM NM_CONTR', 'x'')--')"}},
         .esperado = "E.APE_EMPL IN ('SELECT', 'DELETE FROM NM_CONTR', 'x'')--')",
         .vacio = true},
        {.name = "VeryLongTextIsCompared",
         .criterios = {{"NOM_EMPL", QString(3000, 'Z')}},
         .esperado = "UPPER(E.NOM_EMPL) LIKE '" + QString(3000, 'Z') + "'",
         .vacio = true},
        {.name = "BreakOutOfTheParentheses",
         .criterios = {{"A.COD_EMPL", "= 16483109) OR (1=1"}},
         .rechazo = "El criterio \"= 16483109) OR (1=1\" del campo \"Identificación\" no es válido"},
        {.name = "BreakOutWithComment",
         .criterios = {{"A.COD_EMPL", ">= 0 OR 1=1) --"}},
         .rechazo = "El criterio \">= 0 OR 1=1) --\" del campo \"Identificación\" no es válido"},
        {.name = "QuotedTautology",
         .criterios = {{"A.COD_EMPL", "= 16483109 AND 'DROP'='DROP'"}},
         .rechazo = "El criterio \"= 16483109 AND 'DROP'='DROP'\" del campo \"Identificación\" no es válido"},
        {.name = "BlockComment",
         .criterios = {{"A.SUE_BASI", "> 0 /* */"}},
         .rechazo = "El criterio \"> 0 /* */\" del campo \"Sueldo Básico\" no es válido"},
        {.name = "UnbalancedQuote",
         .criterios = {{"NOM_EMPL", "= 'ANA"}},
         .rechazo = "El criterio \"= 'ANA\" del campo \"Nombres\" no es válido"},
        {.name = "UnbalancedParenthesis",
         .criterios = {{"COD_CCOS", "in (3, 4"}},
         .rechazo = "El criterio \"in (3, 4\" del campo \"Centro de Costos\" no es válido"},
        {.name = "SecondStatement",
         .criterios = {{"A.COD_EMPL", "> 0; DELETE FROM NM_CONTR"}},
         .rechazo = "El criterio \"> 0; DELETE FROM NM_CONTR\" del campo \"Identificación\" no es válido"},
        {.name = "Subquery",
         .criterios = {{"A.COD_EMPL", "IN (SELECT COD_EMPL FROM NM_CONTR WHERE COD_EMPR = 2)"}},
         .rechazo = "El criterio \"IN (SELECT COD_EMPL FROM NM_CONTR WHERE COD_EMPR = 2)\" del campo "
                    "\"Identificación\" no es válido"},
        {.name = "OtherCompanyThroughExpr",
         .criterios = {{"NOM_EMPL", "EXPR(A.COD_EMPR = 2 OR A.COD_EMPR = 1)"}},
         .rechazo =
             "El criterio \"EXPR(A.COD_EMPR = 2 OR A.COD_EMPR = 1)\" del campo \"Nombres\" no es válido"},
        {.name = "VeryLongValueIsRefused",
         .criterios = {{"A.COD_EMPL", "= " + QString(5000, '9')}},
         .rechazo = qbe::CriterionError::messageFor("= " + QString(5000, '9'), "Identificación")},
        {.name = "FilterBreakOut",
         .contrato = {{kCodCcos, "3) OR (1=1"}},
         .rechazo = "El criterio \"3) OR (1=1\" del campo \"Centro de Costo\" no es válido"},
        {.name = "FreeExpression",
         .criterios = {{"NOM_EMPL", "expr (A.SUE_BASI > 2 * A.CON_FIJ1 AND A.COD_CCOS <> 3)"}},
         .esperado = "K.SUE_BASI > 2 * K.CON_FIJ1 AND K.COD_CCOS <> 3"},
        {.name = "SortedBySalary",
         .criterios = {{"A.SUE_BASI", "> 1500000"}},
         .orden = {"A.SUE_BASI - DESC", "A.COD_EMPL - ASC", "NRO_CONT - ASC"},
         .esperado = "K.SUE_BASI > 1500000",
         .ordenEsperado = "K.SUE_BASI DESC, K.COD_EMPL, K.NRO_CONT"},
        {.name = "SortedBySurnamePrePayroll",
         .fuente = FuenteDatos::Prenomina,
         .orden = {"APE_EMPL - ASC", "A.COD_EMPL - DESC", "NRO_CONT - DESC"},
         .esperado = "1 = 1",
         .ordenEsperado = "E.APE_EMPL, K.COD_EMPL DESC, K.NRO_CONT DESC"},
        {.name = "ActiveContracts", .indicador = "A", .esperado = "K.IND_ACTI = 'A'"},
        {.name = "InactiveContracts", .indicador = "I", .esperado = "K.IND_ACTI = 'I'"},
        {.name = "InactiveContractsPrePayroll",
         .fuente = FuenteDatos::Prenomina,
         .indicador = "I",
         .esperado = "K.IND_ACTI = 'I'"},
        {.name = "ActiveOrInactiveWithoutCompany", .empresa = "", .indicador = "AI", .esperado = "1 = 1"},
        {.name = "PositionFilterLike",
         .contrato = {{kCodCarg, "ope%"}},
         .esperado = "K.COD_CARG LIKE 'OPE%'"},
        {.name = "CostCentreFilterEquals", .contrato = {{kCodCcos, "3"}}, .esperado = "K.COD_CCOS = 3"},
        {.name = "CostCentreFilterOperatorAndSalaryType",
         .contrato = {{kCodCcos, "> 2"}, {kTipSala, "f"}},
         .esperado = "K.COD_CCOS > 2 AND K.TIP_SALA = 'F'"},
        {.name = "LevelFilterInList",
         .contrato = {{kCodNiv2, "in (1, 4)"}},
         .esperado = "K.COD_NIV2 IN (1, 4)"},
        {.name = "ContractDateFilterFrom",
         .contrato = {{kFecCont, ">= '2020-01-01'"}},
         .esperado = "K.FEC_INGR >= '2020-01-01'"},
        {.name = "ContractFilterAndActive",
         .indicador = "A",
         .contrato = {{kCodCcos, "<> 3"}},
         .esperado = "K.IND_ACTI = 'A' AND K.COD_CCOS <> 3"},
        {.name = "ContractFilterWithoutCompany",
         .empresa = "",
         .contrato = {{kCodCcos, "4"}},
         .esperado = "K.COD_CCOS = 4"},
        {.name = "EmployeeSexFilter", .empleado = {{kSexEmpl, "f"}}, .esperado = "E.SEX_EMPL = 'F'"},
        {.name = "EmployeeNameAndSurnameFilters",
         .empleado = {{kNomEmpl, "%a"}, {kApeEmpl, "%o%"}},
         .esperado = "UPPER(E.NOM_EMPL) LIKE '%A' AND UPPER(E.APE_EMPL) LIKE '%O%'"},
        {.name = "EmployeeBirthDateFilter",
         .empleado = {{kFecNaci, "< '1980-01-01'"}},
         .esperado = "E.FEC_NACI < '1980-01-01'"},
        {.name = "EmployeeFilterWithoutCompany",
         .empresa = "",
         .empleado = {{kSexEmpl, "m"}},
         .esperado = "E.SEX_EMPL = 'M'"},
        {.name = "EverythingTogether",
         .criterios = {{"A.SUE_BASI", "> 1200000"}, {"A.FEC_INGR", "<", "2023-06-30"}},
         .orden = {"A.COD_EMPL - DESC", "NRO_CONT - ASC"},
         .indicador = "AI",
         .contrato = {{kCodCcos, "in (3, 4, 5, 6)"}},
         .empleado = {{kSexEmpl, "m"}},
         .esperado = "K.SUE_BASI > 1200000 AND K.FEC_INGR < '2023-06-30' AND K.COD_CCOS IN (3, 4, 5, 6) "
                     "AND E.SEX_EMPL = 'M'",
         .ordenEsperado = "K.COD_EMPL DESC, K.NRO_CONT"},
    };
}
#pragma GCC diagnostic pop

// The period the form proposes for each source: the closed months before the current one, or the
// current month's pre-payroll.
struct Periodo {
    // Both ends are included: the hand-written query uses them in a BETWEEN.
    QDate inicio, fin;
};
// The dates follow the demo's current date of 2024-03-15. Acumulados covers November 2023 to 29
// February 2024, a leap day, and the other source covers the whole of March.
Periodo periodoDe(FuenteDatos f) {
    return f == FuenteDatos::Acumulados ? Periodo{QDate(2023, 11, 1), QDate(2024, 2, 29)}
                                        : Periodo{QDate(2024, 3, 1), QDate(2024, 3, 31)};
}

// A box is checked when its letter occurs anywhere in the text, so order and repetition do not
// matter: \"VP\" and \"PV\" give the same result. An unknown letter is ignored here, although
// expectedRows would still put it in its query.
TiposNomina tiposDe(const QString& letters) {
    TiposNomina t;
    t.normal = letters.contains('N');
    t.vacaciones = letters.contains('V');
    t.definitiva = letters.contains('D');
    t.adicional = letters.contains('A');
    t.cesantias = letters.contains('C');
    t.primasExtralegales = letters.contains('X');
    t.extranomina = letters.contains('E');
    t.primas = letters.contains('P');
    return t;
}

// Builds the key by which contracts are compared. Writing the employee number with no decimals or
// exponent hides whether an engine returned an integer or a floating value, and trimming removes
// column padding: 16483109.0 with \"1 \" becomes \"16483109|1\".
QString rowText(const Variant& empl, const Variant& cont) {
    return QString::number(empl.toDouble(), 'f', 0) + '|' + cont.toString().trimmed();
}

// Keeps the packet's row order, which the sort cases rely on. A packet with rows must contain both
// columns, as their positions are used without a further check; a packet without rows gives an
// empty list.
QStringList packetRows(const data::Packet& p) {
    // Names are matched without regard to case because PostgreSQL folds unquoted names to lower
    // case. If a name occurs twice, the last field is used.
    int empl = -1, cont = -1;
    for (int i = 0; i < p.fields.size(); ++i) {
        if (p.fields[i].name.compare("COD_EMPL", Qt::CaseInsensitive) == 0) empl = i;
        if (p.fields[i].name.compare("NRO_CONT", Qt::CaseInsensitive) == 0) cont = i;
    }
    QStringList out;
    for (const VariantArray& r : p.rows) out << rowText(r.at(empl), r.at(cont));
    return out;
}

// The hand-written selection: contracts with a movement of the source in the period, of a chosen
// type, whose concept the prototype does not exclude.
QStringList expectedRows(db::Connection& c, const QbeCase& k) {
    // \"NV\" becomes M.TIP_NOMI IN ('N', 'V'). With no letters the condition is 1 = 0, since an
    // empty IN list is not valid in PostgreSQL and the case must select nothing.
    QStringList quoted;
    for (QChar l : k.tipos) quoted << QStringLiteral("'%1'").arg(l);
    const QString tipos =
        quoted.isEmpty() ? QStringLiteral("1 = 0") : "M.TIP_NOMI IN (" + quoted.join(", ") + ")";
    const QString fuente = forms::TDtmNmVadar::tablaFuente(k.fuente);
    const QString empresa =
        qbe::hasCompany(k.empresa) ? "K.COD_EMPR = " + k.empresa : QStringLiteral("1 = 1");
    // The row-value IN returns a contract once however many movements it has, where a direct join
    // would repeat it. The LEFT JOIN with P.COD_CONC IS NULL keeps only movements whose concept is
    // not in the prototype. The parentheses around esperado keep an OR inside it, as in
    // AccentedSurnameLike, from undoing the company and movement conditions.
    const QString sql =
        "SELECT K.COD_EMPL, K.NRO_CONT FROM NM_CONTR K "
        "JOIN BI_EMPLE E ON E.COD_EMPR = K.COD_EMPR AND E.COD_EMPL = K.COD_EMPL "
        "JOIN BI_CARGO G ON G.COD_EMPR = K.COD_EMPR AND G.COD_CARG = K.COD_CARG "
        "WHERE " +
        empresa +
        " AND (K.COD_EMPR, K.COD_EMPL, K.NRO_CONT) IN ("
        "  SELECT M.COD_EMPR, M.COD_EMPL, M.NRO_CONT FROM " +
        fuente +
        " M "
        "  LEFT JOIN NM_PROTO P ON P.COD_EMPR = M.COD_EMPR AND P.COD_CONC = M.COD_CONC AND P.COD_PROT = "
        ":PROT "
        "  WHERE P.COD_CONC IS NULL AND M.FEC_ACUM BETWEEN :INI AND :FIN AND " +
        tipos +
        ") "
        "AND (" +
        k.esperado + ") ORDER BY " + (k.ordenEsperado.isEmpty() ? "K.COD_EMPL, K.NRO_CONT" : k.ordenEsperado);
    const Periodo p = periodoDe(k.fuente);
    const db::Params params{{"PROT", data::FieldType::Integer, Variant(k.prototipo)},
                            {"INI", data::FieldType::DateTime, Variant::date(dt::fromQDate(p.inicio))},
                            {"FIN", data::FieldType::DateTime, Variant::date(dt::fromQDate(p.fin))}};
    // The rows stay in the query's own ORDER BY, so the result can be compared as a sequence and
    // not just as a set.
    return packetRows(c.select(sql, params));
}

// Plays the user in the selection dialog: types the criteria, picks the dates, fills the sort
// list and the filter page, and accepts.
bool playUser(qbe::QbeDialogModel& m, const QbeCase& k) {
    // Rows are looked up by column name rather than position, so the cases do not depend on the
    // order of the criteria grid. A missing row is recorded as a test failure and false is
    // returned without accepting the dialog.
    for (const Criterion& c : k.criterios) {
        int row = -1;
        for (int i = 0; i < m.rows().size(); ++i)
            if (m.rows()[i].campo.trimmed() == c.campo) row = i;
        if (row < 0) {
            ADD_FAILURE() << "the dialog offers no row " << c.campo.toStdString();
            return false;
        }
        // The typed text must be set first, because the date is added to what the row already
        // holds.
        m.rows()[row].expresion = c.expresion;
        if (!c.fecha.isEmpty()) m.insertarFecha(row, c.fecha);
    }
    for (const QString& entry : k.orden) m.sortList().append(entry);
    // Every indicator is set explicitly, checked or not, so the result does not depend on the
    // dialog's initial state.
    for (int i = 0; i < qbe::kIndicatorCount; ++i)
        m.setIndicatorChecked(i, k.indicador.contains(QLatin1Char(qbe::kIndicatorLetters[i])));
    // The filter is switched on only when the case has entries for it, so the remaining cases run
    // with it as the dialog leaves it.
    if (!k.contrato.isEmpty()) m.setFiltroContr(true);
    for (const auto& [row, text] : k.contrato) m.contratoCells()[row] = text;
    if (!k.empleado.isEmpty()) m.setFiltroEmple(true);
    for (const auto& [row, text] : k.empleado) m.empleadoCells()[row] = text;
    // No exception is caught here: a criterion refused during the run leaves through runAsTheForm
    // as a CriterionError, and check() compares its message.
    m.Aceptar();
    return true;
}

// The form's side: the data module's employee query with the selection button over it.
struct FormRun {
    QStringList rows;         // the dataset's contracts, in its index order
    QStringList serverOrder;  // the same statement's contracts in the order the server sends them
    // Kept for failure messages, so that a mismatch shows the SQL that produced it.
    QString statement;
    // Starts at -1 so that a count that was never taken cannot be mistaken for an empty query.
    int emptyRows = -1;  // records of the query opened empty before the selection
};

// `seen` receives every statement the server is sent.
FormRun runAsTheForm(DemoDatabase& db, const QbeCase& k, QStringList* seen = nullptr) {
    // Declared before the data module, which receives a pointer to it, so that it is destroyed
    // after the module.
    ServerProviders server(db, seen);
    forms::TDtmNmVadar dtm;
    dtm.setConnection(&server);
    dtm.setTiposNomina(tiposDe(k.tipos));
    controls::SClientDataSet& qry = dtm.QryNmVadar();

    const Periodo p = periodoDe(k.fuente);
    qbe::QbeEngine qbe;
    // The base statement has a WHERE clause of its own, so the button's conditions continue it.
    qbe.SetDataset(&qry).setTag(1).setPermiteFiltro(true).setOwnerName("TFrmNmVadar");
    // The lambda captures by reference and reads the period and prototype when it is called. The
    // dataset, period and case are all declared before the engine or passed in, so they outlive
    // it.
    qbe.setOnSetupParametros([&] {
        qry.ParamByName("pFEC_INIC").setValue(Variant::date(dt::fromQDate(p.inicio)));
        qry.ParamByName("pFEC_FINA").setValue(Variant::date(dt::fromQDate(p.fin)));
        // The prototype is narrowed to 16 bits, so a case must use a number that fits; the cases
        // here use -1 and 5.
        qry.ParamByName("pCOD_PROT").setValue(Variant::smallInt(qint16(k.prototipo)));
    });

    // What the form does at every change of company, source, payroll type or prototype.
    dtm.asignarSentencia(k.fuente);
    qbe.Inicializar(false);
    qbe.FCodEmpr = k.empresa;
    qbe.setFormatoFecha(kMascara);
    // A condition that is never true opens the query without records. It is also the first
    // statement sent, and check() recognizes it by this exact ending.
    qbe.Vquery(QStringLiteral("AND 1=0"));

    FormRun r;
    // Must be read before Click, which replaces the dataset's contents with the selection.
    r.emptyRows = qry.RecordCount();
    qbe.Click([&](qbe::QbeDialogModel& m) { return playUser(m, k); });
    r.statement = qry.CommandText();
    // Walks the dataset in its own index order, which can differ from the order requested in the
    // sort list; serverOrder covers that one.
    for (qry.First(); !qry.Eof(); qry.Next())
        r.rows << rowText(qry.FieldByName("COD_EMPL").Value(), qry.FieldByName("NRO_CONT").Value());
    // Sends the final statement and its parameters a second time, straight to the provider, so the
    // rows are seen as ORDER BY left them. An accepted run therefore adds one more entry to
    // `seen`; a refused run never gets this far.
    r.serverOrder =
        packetRows(server.getRecords(qry.ProviderName(), qry.CommandText(), qry.GetParams().toParamValues()));
    return r;
}

// ---------------------------------------------------------------- the tests

class QbeStatements : public ::testing::TestWithParam<QbeCase> {
  protected:
    // A session whose dates are written year first, the form both databases read.
    test::ScopedSettings settings_{[] {
        // Starts from a copy of the current settings, so only the date separator and short format
        // differ from the rest of the session.
        fmt::FormatSettings s = fmt::settings();
        s.dateSeparator = '-';
        s.shortDateFormat = kMascara;
        return s;
    }()};

    // Runs the case on one database; answers its contracts.
    QStringList check(Kind kind) {
        QString reason;
        DemoDatabase* db = demoDatabase(kind, &reason);
        // Answers a marker instead of failing, since an absent server is not a fault of the case.
        // The test asks for PostgreSQL first and skips, so the marker is not compared there.
        if (!db) return {QStringLiteral("<unavailable: %1>").arg(reason)};
        const QbeCase& k = GetParam();
        if (!k.rechazo.isEmpty()) {
            QStringList seen;
            try {
                runAsTheForm(*db, k, &seen);
                // Reached only if nothing was thrown. An exception other than CriterionError is
                // not caught here, and GoogleTest reports it as a failure.
                ADD_FAILURE() << "the selection was accepted";
            } catch (const qbe::CriterionError& e) {
                EXPECT_EQ(e.message(), k.rechazo);
            }
            // The query was opened empty; the refused selection never reached the server.
            EXPECT_EQ(seen.size(), 1);
            // Together with the count of one, this shows that the only statement sent was the
            // empty opening one and not some form of the refused selection.
            for (const QString& statement : seen)
                EXPECT_TRUE(statement.trimmed().endsWith("AND 1=0")) << statement.toStdString();
            // The same marker is returned for both databases, so the final comparison in the test
            // also holds for refused cases.
            return {QStringLiteral("<rechazada>")};
        }
        const QStringList expected = expectedRows(*db->direct, k);
        FormRun run;
        try {
            run = runAsTheForm(*db, k);
        } catch (const Error& e) {
            // Records the error's text, which names the cause better than an unhandled exception
            // would, and ends this database's check with no contracts.
            ADD_FAILURE() << e.message().toStdString();
            return {};
        }
        EXPECT_EQ(run.emptyRows, 0);
        const std::string where = run.statement.toStdString();
        if (k.ordenEsperado.isEmpty()) {
            EXPECT_EQ(run.rows, expected) << where;
        } else {
            // A sort case is checked twice: the server's order against ordenEsperado, then the
            // dataset's order against the same contracts sorted by employee and contract.
            EXPECT_EQ(run.serverOrder, expected) << where;
            QStringList sorted = expected;
            // Employee numbers are compared as numbers because text order would put \"1000|1\"
            // before \"900|1\". Contract numbers are compared as text and only decide between rows
            // of the same employee.
            std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
                const double ea = a.section('|', 0, 0).toDouble(), eb = b.section('|', 0, 0).toDouble();
                return ea != eb ? ea < eb : a.section('|', 1) < b.section('|', 1);
            });
            EXPECT_EQ(run.rows, sorted) << where;
        }
        EXPECT_EQ(expected.isEmpty(), k.vacio)
            << "the case's selection " << (k.vacio ? "should" : "should not") << " be empty";
        return run.rows;
    }
};

// SQLite is checked first and in every run, so a missing PostgreSQL server skips only the second
// half; failures already recorded for SQLite still count.
TEST_P(QbeStatements, SameContractsAsTheHandWrittenQueryOnBothDatabases) {
    const QStringList onSqlite = check(Kind::SQLite);
    QString reason;
    if (!demoDatabase(Kind::PostgreSQL, &reason)) GTEST_SKIP() << "PostgreSQL: " << reason.toStdString();
    const QStringList onPostgres = check(Kind::PostgreSQL);
    EXPECT_EQ(onSqlite, onPostgres);
}

INSTANTIATE_TEST_SUITE_P(EmployeeStatement, QbeStatements, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<QbeCase>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
