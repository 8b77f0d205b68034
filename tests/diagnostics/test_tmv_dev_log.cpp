// The developer log line by line: stamps, sides, depth, separators, attached blocks, the log file
// with its appended runs and the one-shot debug marker.
#include "diagnostics/file_opener.h"
#include "diagnostics/tmv_dev_log.h"
#include "platform/error.h"
#include "platform/fmt.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "support/testenv.h"

using namespace veltra;
using namespace veltra::diagnostics;

namespace {

const dt::TDateTime kWhen = dt::encodeDateTime(2024, 3, 5, 14, 7, 9);

// A log in debug mode with its clock fixed at kWhen.
std::unique_ptr<TmvDevLog> debugLog(TTipoEntorno side = teCliente) {
    auto log = std::make_unique<TmvDevLog>(side);
    log->setDebugMode(true).setClock([] { return kWhen; });
    return log;
}

struct RecordingOpener : FileOpener {
    void open(const QString& path) override { opened << path; }
    QStringList opened;
};

struct InstalledOpener {
    InstalledOpener() : previous(setFileOpener(&opener)) {}
    ~InstalledOpener() { setFileOpener(previous); }
    RecordingOpener opener;
    FileOpener* previous;
};

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString appData() {
    return qEnvironmentVariable("XDG_DATA_HOME");
}

}  // namespace

TEST(DevLog, DebugModeOffWritesNothing) {
    TmvDevLog log(teCliente);
    log.Add("Inicio").Add("Valor", 5).AddBreak(2).AddBreak("-", 0, true).AttachLog("otro").Entra("Procesar");
    EXPECT_FALSE(log.HayLog());
    const QString file = log.rutaArchivo("VNmVadarOff");
    log.GuardarLog("VNmVadarOff", true);
    EXPECT_FALSE(QFile::exists(file));
}

TEST(DevLog, FirstEntryBringsTheHeadingOfItsSide) {
    struct Case {
        const char* name;
        TTipoEntorno side;
        QStringList lines;
    };
    const Case cases[] = {
        {"client", teCliente, {"[CLI] 2024-03-05 14:07:09", "[CLI 14:07:09] Inicio"}},
        {"server", teServidor, {"[SRV] 2024-03-05 14:07:09", "[SRV 14:07:09] Inicio"}},
        {"undefined", teNoDefinido, {"2024-03-05 14:07:09", "[14:07:09]Inicio"}},
    };
    for (const Case& c : cases) {
        auto log = debugLog(c.side);
        log->Add("Inicio");
        EXPECT_EQ(log->Lines(), c.lines) << c.name;
    }
}

TEST(DevLog, DepthIndentsWithTwoCharactersPerLevel) {
    auto log = debugLog();
    log->SetProfundidad(2).Add("dos");
    log->BajarProfundidad(5).Add("cero");
    log->SubirProfundidad().SetCaracterProfundidad('.').Add("uno");
    log->SetProfundidad(-3);
    EXPECT_EQ(log->Profundidad(), 0);
    EXPECT_EQ(log->Lines().mid(1),
              QStringList({"[CLI 14:07:09]     dos", "[CLI 14:07:09] cero", "[CLI 14:07:09] ..uno"}));
    EXPECT_EQ(log->SetProfundidad(3).getCarcaterProfundidad(), "......");
}

TEST(DevLog, NameAndValueEntries) {
    fmt::FormatSettings s = fmt::settings();
    const fmt::FormatSettings before = s;
    s.thousandSeparator = ',';
    s.decimalSeparator = '.';
    fmt::setSettings(s);
    auto log = debugLog();
    log->Add("Total", 1234.5)
        .Add("Registros", 1234567)
        .Add("Nada", Variant::null())
        .Add("Activo", true)
        .Add("Cero", 0.0)
        .Add("Texto", "abc");
    fmt::setSettings(before);
    EXPECT_EQ(log->Lines().mid(1),
              QStringList({"[CLI 14:07:09] Total = 1,234.5", "[CLI 14:07:09] Registros = 1234567",
                           "[CLI 14:07:09] Nada = ", "[CLI 14:07:09] Activo = True",
                           "[CLI 14:07:09] Cero = 0", "[CLI 14:07:09] Texto = abc"}));
}

TEST(DevLog, AddNearContinuesTheLastLineEvenWithDebugOff) {
    auto log = debugLog();
    log->Add("Empleados").AddNear("leidos", 20);
    log->setDebugMode(false).AddNear("(fin)");
    EXPECT_EQ(log->Lines().last(), "[CLI 14:07:09] Empleados leidos = 20 (fin)");

    auto empty = debugLog();
    empty->SetProfundidad(1).AddNear("solo");
    // on an empty log the depth characters go into the text and the entry indents them again
    EXPECT_EQ(empty->Lines(), QStringList({"[CLI] 2024-03-05 14:07:09", "[CLI 14:07:09]     solo"}));
}

TEST(DevLog, LevelFilteredEntries) {
    auto log = debugLog();
    log->SetNivel(1);
    log->AddLvl("detalle", 2)
        .AddLvl("resumen", 1)
        .AddLvl("valor", 1, 3)
        .AddNearLvl("mas", 2)
        .AddNearLvl("fin", 0);
    EXPECT_EQ(log->Lines().mid(1), QStringList({"[CLI 14:07:09] resumen", "[CLI 14:07:09] valor = 3 fin"}));
}

TEST(DevLog, SeparatorSizedToTheLastEntryUnderlinesAndOverlines) {
    auto log = debugLog();
    log->Add("Proceso").AddBreak("-", 0, true);
    const QString sep = QString(15, ' ') + "-------";
    EXPECT_EQ(log->Lines(), QStringList({"[CLI] 2024-03-05 14:07:09", sep, "[CLI 14:07:09] Proceso", sep}));
}

TEST(DevLog, SeparatorCases) {
    struct Case {
        const char* name;
        std::function<void(TmvDevLog&)> before;
        QString separator;
        int times;
        bool top;
        QStringList tail;  // the last lines afterwards
    };
    const Case cases[] = {
        {"fixed count", [](TmvDevLog& l) { l.Add("x"); }, "=", 3, true, {"[CLI 14:07:09] x", "==="}},
        {"empty separator is one empty line",
         [](TmvDevLog& l) { l.Add("x"); },
         "",
         0,
         true,
         {"[CLI 14:07:09] x", ""}},
        {"empty log gets one", [](TmvDevLog&) {}, "-", 0, true, {"-"}},
        {"last line without a stamp",
         [](TmvDevLog& l) {
             l.AttachLog("x");
             l.AddNear("abcd");
         },
         "*",
         0,
         false,
         {" abcd", "*****"}},
        {"empty last line gives an empty separator",
         [](TmvDevLog& l) { l.AttachLog("x"); },
         "*",
         0,
         false,
         {"x", "", ""}},
        {"at depth 1 it sits under the text",
         [](TmvDevLog& l) { l.SetProfundidad(1).Add("abc"); },
         "-",
         0,
         false,
         {"[CLI 14:07:09]   abc", QString(17, ' ') + "---"}},
        {"server stamp of the same width",
         [](TmvDevLog& l) { l.setEntorno(teServidor).Add("ab"); },
         "~",
         0,
         false,
         {"[SRV 14:07:09] ab", QString(15, ' ') + "~~"}},
        {"a line shorter than a stamp keeps only the indent",
         [](TmvDevLog& l) { l.setEntorno(teNoDefinido).Add("ab"); },
         "-",
         0,
         false,
         {"[14:07:09]ab", QString(15, ' ')}},
    };
    for (const Case& c : cases) {
        auto log = debugLog();
        c.before(*log);
        log->AddBreak(c.separator, c.times, c.top);
        ASSERT_GE(log->Lines().size(), c.tail.size()) << c.name;
        EXPECT_EQ(log->Lines().mid(log->Lines().size() - c.tail.size()), c.tail) << c.name;
    }
}

TEST(DevLog, EmptyLinesOnRequest) {
    auto log = debugLog();
    log->AddBreak(2);
    EXPECT_EQ(log->Lines(), QStringList({"", ""}));
}

TEST(DevLog, AttachedServerLogIsSetApartByOneEmptyLine) {
    auto server = debugLog(teServidor);
    server->Add("Procesando 20 empleados").Add("Fin");
    auto client = debugLog();
    client->Add("Ejecutando función Remota: GenerarReporte");
    client->AttachLog(server->GetLog());
    EXPECT_EQ(
        client->Lines(),
        QStringList({"[CLI] 2024-03-05 14:07:09", "[CLI 14:07:09] Ejecutando función Remota: GenerarReporte",
                     "", "[SRV] 2024-03-05 14:07:09", "[SRV 14:07:09] Procesando 20 empleados",
                     "[SRV 14:07:09] Fin", ""}));
}

TEST(DevLog, AttachedBlockCarriesTheDepthOnItsFirstLineOnly) {
    auto log = debugLog();
    log->SetProfundidad(1).AttachLog("uno\ndos\r\ntres");
    EXPECT_EQ(log->Lines(), QStringList({"  uno", "dos", "tres", ""}));
    log->AttachLog("");
    EXPECT_EQ(log->Lines().size(), 4);
}

TEST(DevLog, AttachingSplitsEntriesThatHoldLineBreaks) {
    auto log = debugLog();
    log->Add("uno\r\ndos");
    EXPECT_EQ(log->Lines().size(), 2);
    log->AttachLog("bloque");
    EXPECT_EQ(log->Lines(),
              QStringList({"[CLI] 2024-03-05 14:07:09", "[CLI 14:07:09] uno", "dos", "", "bloque", ""}));
}

TEST(DevLog, OleArraysAndVariants) {
    auto log = debugLog(teNoDefinido);
    VariantArray items{Variant(1), Variant("dos"), Variant::null()};
    log->AttachOleArrayToLog("Datos", Variant(items))
        .AttachOleArrayToLog("Valor", 5)
        .AttachOleArrayToLog("Nulo", Variant::null())
        .AttachOleArrayToLog("Vacio", Variant());
    EXPECT_EQ(log->Lines().mid(1),
              QStringList({"[14:07:09]Datos", "[14:07:09]   0 = 1", "[14:07:09]   1 = dos",
                           "[14:07:09]   2 = ", "[14:07:09]Valor = 5"}));
    log->Clear();
    log->SetProfundidad(1)
        .PrintOleVariant(Variant(items), "DataIn")
        .PrintOleVariant(7, "Uno")
        .PrintOleVariant(Variant(), "Nada");
    EXPECT_EQ(
        log->Lines().mid(1),
        QStringList({"[14:07:09]  DataIn", "[14:07:09]    0 = 1", "[14:07:09]    1 = dos",
                     "[14:07:09]    2 = ", "[14:07:09]  Uno", "[14:07:09]    0 = 7", "[14:07:09]  Nada"}));
}

TEST(DevLog, PrintOleVariantSwallowsWhatCannotBePrinted) {
    auto log = debugLog(teNoDefinido);
    VariantArray nested{Variant("a"), Variant(VariantArray{Variant(1)}), Variant("c")};
    EXPECT_NO_THROW(log->PrintOleVariant(Variant(nested), "Anidado"));
    EXPECT_EQ(log->Lines().mid(1), QStringList({"[14:07:09]Anidado", "[14:07:09]0 = a"}));
}

TEST(DevLog, ParameterList) {
    auto log = debugLog();
    const QList<std::pair<QString, Variant>> params{{"PST_COD_USUA", "ADMIN"}, {"PSM_COD_EMPR", 1}};
    log->PrintParams(&params).PrintParams(static_cast<const QList<std::pair<QString, Variant>>*>(nullptr));
    EXPECT_EQ(log->Lines().mid(1),
              QStringList({"[CLI 14:07:09] TParams:", "[CLI 14:07:09] PST_COD_USUA ADMIN",
                           "[CLI 14:07:09] PSM_COD_EMPR 1"}));
}

TEST(DevLog, EntryAndExitMarkers) {
    auto log = debugLog();
    log->Entra("Procesar").Sale("Procesar").Sale("");
    EXPECT_EQ(log->Lines().mid(1),
              QStringList({"[CLI 14:07:09] Entra a: [Procesar]", "[CLI 14:07:09] Sale de: [Procesar]",
                           "[CLI 14:07:09] Sale de: [<Módulo no Especificado>]"}));
}

TEST(DevLog, TextEndsEveryLineWithCrLf) {
    auto log = debugLog();
    EXPECT_EQ(log->Text(), "");
    log->Add("a").AddBreak(1);
    EXPECT_EQ(log->Text(), "[CLI] 2024-03-05 14:07:09\r\n[CLI 14:07:09] a\r\n\r\n");
    log->Clear();
    EXPECT_FALSE(log->HayLog());
}

TEST(DevLog, LogFileLivesUnderTheLocalApplicationData) {
    TmvDevLog log;
    log.setRutaArchivo(" VNmVadar ");
    EXPECT_EQ(log.CodPrograma(), " VNmVadar ");
    EXPECT_EQ(log.Archivo(), appData() + "/Tessalworks/Veltra/Wrk/VNmVadar.log");
    EXPECT_TRUE(QFileInfo(appData() + "/Tessalworks/Veltra/Wrk").isDir());
}

TEST(DevLog, SavedRunsAreAppendedWithOneEmptyLineBetween) {
    auto log = debugLog();
    log->Add("primera");
    log->GuardarLog("VNmVadarApp", false);
    const QString file = appData() + "/Tessalworks/Veltra/Wrk/VNmVadarApp.log";
    EXPECT_EQ(log->Archivo(), file);
    log->Clear().Add("segunda");
    log->GuardarLog("", true);
    EXPECT_EQ(readFile(file), QByteArray("[CLI] 2024-03-05 14:07:09\r\n[CLI 14:07:09] primera\r\n"
                                         "\r\n"
                                         "[CLI] 2024-03-05 14:07:09\r\n[CLI 14:07:09] segunda\r\n"));
    log->GuardarLog("VNmVadarApp", false);
    EXPECT_EQ(readFile(file), QByteArray("[CLI] 2024-03-05 14:07:09\r\n[CLI 14:07:09] segunda\r\n"));
}

// The separator follows what the existing file holds, wherever its first CR LF is: at its start,
// across the appending's read chunks (64 KiB) or nowhere.
TEST(DevLog, AppendingKeepsTheOldBytesAndChoosesTheSeparatorByThem) {
    const QString dir = test::tempDir("devlog-append");
    const QByteArray filler(64 * 1024 - 1, 'a');
    const struct {
        const char* name;
        QByteArray old;
        QByteArray separator;
    } cases[] = {
        {"crlf", "uno\r\n", "\r\n"},
        {"lf", "uno\nlinea\n", "\n"},
        {"empty", "", "\r\n"},
        {"split", filler + "\r\nfin", "\r\n"},
        {"late", filler + filler + "x\r\n", "\r\n"},
        {"lone-cr", filler + "\r" + filler + "\n", "\n"},
    };
    for (const auto& c : cases) {
        const QString file = dir + "/" + c.name + ".log";
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.old);
        }
        auto log = debugLog();
        log->Add("nueva").setArchivo(file);
        log->GuardarLog("", true);
        EXPECT_EQ(readFile(file),
                  c.old + c.separator + "[CLI] 2024-03-05 14:07:09\r\n[CLI 14:07:09] nueva\r\n")
            << c.name;
    }
}

TEST(DevLog, AccentedTextIsSavedAsUtf8) {
    auto log = debugLog(teNoDefinido);
    log->Add("Ejecutando función Remota");
    log->GuardarLog("VNmVadarUtf8", false);
    EXPECT_TRUE(readFile(log->Archivo()).contains("funci\xc3\xb3n"));
}

TEST(DevLog, FileThatCannotBeWrittenRaisesNamingIt) {
    const QString dir = test::tempDir("devlog");
    QFile blocker(dir + "/ocupado");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto log = debugLog();
    log->Add("x").setArchivo(dir + "/ocupado/VNmVadar.log");
    try {
        log->GuardarLog("", true);
        FAIL() << "no error raised";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(dir + "/ocupado/VNmVadar.log")) << e.message().toStdString();
    }
}

TEST(DevLog, MarkerFileTurnsDebugModeOnOnce) {
    TmvDevLog log;
    EXPECT_FALSE(log.CheckDebugRequest());  // no file name yet
    log.setRutaArchivo("VNmVadarBgr");
    const QString marker = appData() + "/Tessalworks/Veltra/Wrk/VNmVadarBgr.bgr";
    QFile f(marker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(log.CheckDebugRequest());
    EXPECT_TRUE(log.DebugMode());
    EXPECT_FALSE(QFile::exists(marker));
    log.setDebugMode(false);
    EXPECT_FALSE(log.CheckDebugRequest());
    EXPECT_FALSE(log.DebugMode());
}

TEST(DevLog, ShowLogOpensAnExistingFileOnlyInDebugMode) {
    InstalledOpener installed;
    auto log = debugLog();
    log->ShowLog();  // no file yet
    log->Add("x").GuardarLog("VNmVadarShow", false);
    log->setDebugMode(false).ShowLog();
    EXPECT_TRUE(installed.opener.opened.isEmpty());
    log->setDebugMode(true).ShowLog();
    EXPECT_EQ(installed.opener.opened, QStringList{log->Archivo()});
}

TEST(DevLog, LogFileMenuActionFallsBackToTheProgramFileOrRaises) {
    InstalledOpener installed;
    TmvDevLog log;
    log.setCodPrograma("VNmVadarMenu");
    try {
        log.openLogFile();
        FAIL() << "no error raised";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(),
                  "No se ha definido nombre de archivo o no existe archivo en la ruta especificada");
    }
    auto writer = debugLog();
    writer->Add("x").GuardarLog("VNmVadarMenu", false);
    log.openLogFile();
    EXPECT_EQ(installed.opener.opened, QStringList{appData() + "/Tessalworks/Veltra/Wrk/VNmVadarMenu.log"});
}
