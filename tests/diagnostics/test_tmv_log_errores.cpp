// The error list: rows and their lines, the XML data packet round trip between server and client,
// the inputs AppendErrors must survive, the type queries and the listing file.
#include "diagnostics/file_opener.h"
#include "diagnostics/tmv_dev_log.h"
#include "diagnostics/tmv_log_errores.h"
#include "platform/data/client_dataset.h"
#include "platform/data/params.h"
#include "platform/error.h"
#include "platform/fmt.h"

#include <gtest/gtest.h>
#include <QFile>
#include <thread>
#include <vector>

#include "protocol/remote_names.h"
#include "support/testenv.h"

using namespace veltra;
using namespace veltra::diagnostics;

namespace {

const dt::TDateTime kWhen = dt::encodeDateTime(2024, 3, 5, 14, 7, 9);

std::unique_ptr<TmvDevLog> fixedLog(TTipoEntorno side, bool debug = false) {
    auto log = std::make_unique<TmvDevLog>(side);
    log->setDebugMode(debug).setClock([] { return kWhen; });
    return log;
}

struct InstalledOpener : FileOpener {
    InstalledOpener() : previous(setFileOpener(this)) {}
    ~InstalledOpener() override { setFileOpener(previous); }
    void open(const QString& path) override { opened << path; }
    QStringList opened;
    FileOpener* previous;
};

QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString field(TmvLogErrores& e, const char* name) {
    return e.cdsErrores().FieldByName(name).AsString();
}

}  // namespace

TEST(ErrorLog, TypeIsStoredTrimmedInUpperCase) {
    TmvLogErrores errors;
    errors.AddErrorOWarning("  warning ", "Sin contrato", "E001");
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(field(errors, "Tipo"), "WARNING");
    EXPECT_EQ(field(errors, "Clave"), "E001");
    EXPECT_EQ(field(errors, "Mensaje"), "Sin contrato");
}

TEST(ErrorLog, ShortLineShowsOnlyTheColumnsThatHaveText) {
    struct Case {
        const char* name;
        QString clave, parametros, modulo;
        QString line;
    };
    const Case cases[] = {
        {"message only", "", "", "", "ERROR: Empleado sin contrato"},
        {"key", "E001", "", "", "ERROR: (E001) Empleado sin contrato"},
        {"parameters", "", "fecha=2024-03-01", "", "ERROR: Empleado sin contrato PARAMS = fecha=2024-03-01"},
        {"everything", "E001", "p=1", protocol::function::GenerarReporte,
         "ERROR: [GenerarReporte] (E001) Empleado sin contrato PARAMS = p=1"},
    };
    for (const Case& c : cases) {
        TmvLogErrores errors;
        errors.AddError("Empleado sin contrato", c.clave, c.parametros, c.modulo);
        EXPECT_EQ(errors.GetCurrentErrorLine(false), c.line) << c.name;
    }
    TmvLogErrores none;
    EXPECT_EQ(none.GetCurrentErrorLine(true), "");
}

TEST(ErrorLog, FullLineCarriesDateAndSide) {
    const QString stamp = fmt::dateTimeToStr(kWhen);
    struct Case {
        const char* name;
        std::optional<TTipoEntorno> side;  // none: no owning log
        QString line;
        bool entornoNull;
    };
    const Case cases[] = {
        {"client", teCliente, "[" + stamp + "] [CLI] WARNING: (7) Tope", false},
        {"server", teServidor, "[" + stamp + "] [SRV] WARNING: (7) Tope", false},
        {"undefined side", teNoDefinido, "[" + stamp + "] WARNING: (7) Tope", false},
    };
    for (const Case& c : cases) {
        auto log = fixedLog(*c.side);
        log->AddWarning("Tope", "7");
        EXPECT_EQ(log->mvLogErrores().GetCurrentErrorLine(true), c.line) << c.name;
        EXPECT_EQ(log->mvLogErrores().cdsErrores().FieldByName("Entorno").IsNull(), c.entornoNull) << c.name;
    }
    TmvLogErrores orphan;
    orphan.AddWarning("Tope", "7");
    EXPECT_TRUE(orphan.cdsErrores().FieldByName("Entorno").IsNull());
    EXPECT_TRUE(orphan.GetCurrentErrorLine(true).endsWith("] WARNING: (7) Tope"));
    EXPECT_FALSE(orphan.GetCurrentErrorLine(true).contains("[CLI]"));
}

TEST(ErrorLog, RowsAreEchoedToTheOwningLogInDebugMode) {
    auto log = fixedLog(teCliente, true);
    log->AddError("Empleado sin contrato", "E001").AddWarning("Tope", "", "", "Liquidar");
    EXPECT_EQ(log->Lines().mid(1), QStringList({"[CLI 14:07:09] ERROR: (E001) Empleado sin contrato",
                                                "[CLI 14:07:09] WARNING: [Liquidar] Tope"}));
    auto quiet = fixedLog(teCliente, false);
    quiet->AddError("x");
    EXPECT_FALSE(quiet->HayLog());
    EXPECT_TRUE(quiet->HayErrores());
}

TEST(ErrorLog, TypeQueriesLeaveEveryRowVisible) {
    TmvLogErrores errors;
    EXPECT_FALSE(errors.HayErrorOAviso());
    EXPECT_FALSE(errors.HayErrores());
    errors.AddWarning("uno").AddWarning("dos");
    EXPECT_TRUE(errors.HayErrorOAviso());
    EXPECT_FALSE(errors.HayErrores());
    EXPECT_TRUE(errors.HayWarnings());
    EXPECT_FALSE(errors.cdsErrores().Filtered());
    EXPECT_EQ(errors.count(), 2);
    errors.AddError("tres");
    EXPECT_TRUE(errors.HayErrores());
    EXPECT_EQ(errors.count(), 3);
}

TEST(ErrorLog, XmlRoundTripAppendsTheRowsEachTime) {
    auto server = fixedLog(teServidor);
    server->AddError("Empleado sin contratación", "E001", "año=2024", protocol::function::GenerarReporte)
        .AddWarning("Tope", "E002");
    const QString xml = server->GetXMLErrors();
    EXPECT_TRUE(xml.contains("DATAPACKET"));

    auto client = fixedLog(teCliente);
    client->AppendErrors(xml);
    TmvLogErrores& e = client->mvLogErrores();
    ASSERT_EQ(e.count(), 2);
    e.cdsErrores().First();
    EXPECT_EQ(field(e, "Tipo"), "ERROR");
    EXPECT_EQ(field(e, "Clave"), "E001");
    EXPECT_EQ(field(e, "Mensaje"), "Empleado sin contratación");
    EXPECT_EQ(field(e, "Parametros"), "año=2024");
    EXPECT_EQ(field(e, "Entorno"), "SRV");
    EXPECT_EQ(field(e, "Modulo"), protocol::function::GenerarReporte);
    EXPECT_EQ(e.cdsErrores().FieldByName("Fecha").AsDateTime(), kWhen);
    e.cdsErrores().Next();
    EXPECT_EQ(field(e, "Tipo"), "WARNING");

    client->AppendErrors(xml);
    EXPECT_EQ(e.count(), 4);
    client->AddError("local");
    EXPECT_EQ(e.count(), 5);
    EXPECT_EQ(field(e, "Entorno"), "CLI");
}

TEST(ErrorLog, EmptyLogHasNoXml) {
    TmvLogErrores errors;
    EXPECT_EQ(errors.GetXMLErrors(), "");
    errors.AppendErrors("NULL");
    EXPECT_EQ(errors.GetXMLErrors(), "");
    EXPECT_TRUE(errors.cdsErrores().Active());
}

TEST(ErrorLog, BadXmlLeavesAUsableLog) {
    auto source = fixedLog(teServidor);
    source->AddError("uno").AddError("dos");
    const QString good = source->GetXMLErrors();
    data::ClientDataSet other;
    other.GetFieldDefs()
        .Add("COD_EMPL", data::FieldType::Integer)
        .Add("NOM_EMPL", data::FieldType::String, 40);
    other.CreateDataSet();
    other.AppendRecord({Variant(1), Variant("Ana")});

    struct Case {
        const char* name;
        QString xml;
    };
    const Case cases[] = {
        {"NULL", "NULL"},
        {"null in lower case", " null "},
        {"truncated", good.left(good.size() / 2)},
        {"another table", other.XMLData()},
        {"not XML", "<<< no es xml"},
        {"empty packet element", "<DATAPACKET/>"},
    };
    for (const Case& c : cases) {
        TmvLogErrores empty;
        EXPECT_NO_THROW(empty.AppendErrors(c.xml)) << c.name;
        EXPECT_EQ(empty.count(), 0) << c.name;
        EXPECT_EQ(empty.GetXMLErrors(), "") << c.name;
        empty.AddError("después");
        EXPECT_EQ(empty.count(), 1) << c.name;
        EXPECT_EQ(empty.GetCurrentErrorLine(false), "ERROR: después") << c.name;

        TmvLogErrores filled;
        filled.AddWarning("antes");
        EXPECT_NO_THROW(filled.AppendErrors(c.xml)) << c.name;
        EXPECT_EQ(filled.count(), 1) << c.name;
    }
}

TEST(ErrorLog, ClearingEmptiesTheList) {
    auto log = fixedLog(teCliente, true);
    log->Add("x").AddError("uno");
    log->ClearErrors();
    EXPECT_FALSE(log->HayErrorOAviso());
    EXPECT_TRUE(log->HayLog());
    log->AddError("dos").Clear(true);
    EXPECT_FALSE(log->HayErrorOAviso());
    EXPECT_FALSE(log->HayLog());
    log->AddError("tres").ClearLog();
    EXPECT_FALSE(log->HayErrorOAviso());
}

TEST(ErrorLog, VeryLongMessageNeverStopsTheCaller) {
    auto log = fixedLog(teCliente, true);
    const QString longText(5000, QChar('x'));
    EXPECT_NO_THROW(log->AddError(longText, "E9"));
    EXPECT_TRUE(log->HayLog());
    log->AddError("siguiente");
    EXPECT_TRUE(log->HayErrores());
}

TEST(ErrorListing, WritesFullLinesInTableOrderAndOpensTheFile) {
    InstalledOpener opener;
    auto log = fixedLog(teCliente);
    log->AddError("uno", "E1").AddWarning("dos").AddError("tres", "", "p=3");
    const QString file = test::tempDir("errores") + "/lista.ERR";
    log->ShowErrors(file);
    const QString stamp = "[" + fmt::dateTimeToStr(kWhen) + "] [CLI] ";
    EXPECT_EQ(readText(file), stamp + "ERROR: (E1) uno\r\n" + stamp + "WARNING: dos\r\n" + stamp +
                                  "ERROR: tres PARAMS = p=3\r\n");
    EXPECT_EQ(opener.opened, QStringList{file});

    log->ShowErrors(file, " warning");
    EXPECT_EQ(readText(file), stamp + "WARNING: dos\r\n");
    EXPECT_FALSE(log->mvLogErrores().cdsErrores().Filtered());
    EXPECT_EQ(log->mvLogErrores().count(), 3);
}

TEST(ErrorListing, TypeWithoutRowsWritesNoFile) {
    InstalledOpener opener;
    auto log = fixedLog(teCliente);
    log->AddWarning("solo aviso");
    const QString file = test::tempDir("errores") + "/vacio.ERR";
    log->ShowErrors(file, "ERROR");
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(opener.opened.isEmpty());
    TmvLogErrores empty;
    empty.ShowErrors(file);
    EXPECT_FALSE(QFile::exists(file));
}

TEST(ErrorListing, DefaultFileFollowsTheLogFileOrTheTemporaryFolder) {
    InstalledOpener opener;
    const QString appData = qEnvironmentVariable("XDG_DATA_HOME");
    auto log = fixedLog(teCliente);
    log->AddError("uno");
    log->ShowErrors();
    EXPECT_EQ(opener.opened, QStringList{appData + "/Tessalworks/Veltra/Tmp/ERRORS_20240305140709.ERR"});
    log->setRutaArchivo("VNmVadarErr").ShowErrors();
    EXPECT_EQ(opener.opened.last(), appData + "/Tessalworks/Veltra/Wrk/VNmVadarErr.ERR");
    EXPECT_TRUE(QFile::exists(opener.opened.last()));
}

TEST(ErrorListing, FileThatCannotBeWrittenRaisesNamingIt) {
    InstalledOpener opener;
    const QString dir = test::tempDir("errores");
    QFile blocker(dir + "/ocupado");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TmvLogErrores errors;
    errors.AddError("uno");
    try {
        errors.ShowErrors(dir + "/ocupado/lista.ERR");
        FAIL() << "no error raised";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(dir + "/ocupado/lista.ERR")) << e.message().toStdString();
    }
    EXPECT_FALSE(errors.cdsErrores().Filtered());
    EXPECT_TRUE(opener.opened.isEmpty());
}

TEST(DevLogDataset, CurrentRecordAndParameters) {
    auto log = fixedLog(teCliente, true);
    data::ClientDataSet cds;
    log->PrintCurrentRecord(&cds);
    cds.GetFieldDefs().Add("COD_EMPL", data::FieldType::Integer).Add("NOM_EMPL", data::FieldType::String, 40);
    cds.CreateDataSet();
    log->PrintCurrentRecord(&cds);
    cds.AppendRecord({Variant(7), Variant("José")});
    log->PrintCurrentRecord(&cds);
    data::Params params;
    params.CreateParam(data::FieldType::String, "PST_COD_USUA").setValue("ADMIN");
    log->PrintParams(&params);
    EXPECT_EQ(
        log->Lines().mid(1),
        QStringList({"[CLI 14:07:09]  < DataSet sin registros >", "[CLI 14:07:09]  < DataSet sin registros >",
                     "[CLI 14:07:09] COD_EMPL = 7", "[CLI 14:07:09] NOM_EMPL = José",
                     "[CLI 14:07:09] TParams:", "[CLI 14:07:09] PST_COD_USUA ADMIN"}));
}

TEST(WorkerLogs, EachThreadKeepsItsOwnLogAndTheMainThreadGathersThem) {
    constexpr int kWorkers = 4;
    QString texts[kWorkers], xmls[kWorkers];
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w) {
        threads.emplace_back([w, &texts, &xmls] {
            auto log = fixedLog(teServidor, true);
            for (int i = 0; i < 500; ++i) log->Add("Empleado", i);
            log->AddError("Sin contrato", QString::number(w));
            texts[w] = log->GetLog();
            xmls[w] = log->GetXMLErrors();
        });
    }
    for (auto& t : threads) t.join();
    auto client = fixedLog(teCliente, true);
    client->Add("Fin");
    for (int w = 0; w < kWorkers; ++w) client->AttachLog(texts[w]).AppendErrors(xmls[w]);
    EXPECT_EQ(client->mvLogErrores().count(), kWorkers);
    // heading and entry, then per worker: a blank, its heading, 500 entries, its error line, a blank
    EXPECT_EQ(client->Lines().size(), 2 + kWorkers * (1 + 1 + 500 + 1 + 1));
    EXPECT_EQ(client->Lines()[3], "[SRV] 2024-03-05 14:07:09");
    EXPECT_EQ(client->Lines()[4], "[SRV 14:07:09] Empleado = 0");
}
