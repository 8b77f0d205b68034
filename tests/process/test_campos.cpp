// Worker counts, ranges by position and ranges by key (siblings kept together), the last checked
// against a brute-force reading of random data.
#include "platform/data/client_dataset.h"
#include "process/campos.h"
#include "process/tmv_thread_ranges.h"

#include <gtest/gtest.h>
#include <QRandomGenerator>

using namespace veltra;
using namespace veltra::process;

namespace {

struct CalibrationCase {
    const char* name;
    int registros, hilos, minimo, permitidos, esperado;
};

TEST(NumHilos, CalibrationToTheRecordCount) {
    const CalibrationCase cases[] = {
        {"100 records keep 4 workers", 100, 4, 10, 20, 4},
        {"35 records with 5 workers become 4", 35, 5, 10, 20, 4},
        {"5 records with 4 workers become 1", 5, 4, 10, 20, 1},
        {"exactly the minimum per worker is too few", 40, 4, 10, 20, 5},
        {"a larger minimum lowers the count", 1000, 20, 100, 20, 11},
        {"the session's limit cuts the result", 10000, 16, 10, 8, 8},
        {"one worker stays one", 5000, 1, 10, 20, 1},
        {"no records give one worker", 0, 8, 10, 20, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(calibrarNumHilos(c.registros, c.hilos, c.minimo, c.permitidos), c.esperado) << c.name;
}

TEST(NumHilos, LimitRule) {
    struct {
        const char* name;
        int valor, permitidos, esperado;
    } cases[] = {
        {"zero becomes one", 0, 20, 1}, {"negative becomes one", -3, 20, 1},
        {"within the limit", 7, 20, 7}, {"cut to the allowed maximum", 12, 8, 8},
        {"never above 20", 50, 64, 20}, {"an unknown limit allows one", 5, 0, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(limitarNumHilos(c.valor, c.permitidos), c.esperado) << c.name;
}

TEST(RangoPorPosicion, LastWorkerEndsAtTheRecordCount) {
    // 35 records calibrated to 4 workers: 8 each, the last takes the rest.
    const int hilos = calibrarNumHilos(35, 5, 10, 20);
    ASSERT_EQ(hilos, 4);
    const int porHilo = registrosPorHilo(35, hilos, true);
    const RangoHilo esperados[] = {{1, 8}, {9, 16}, {17, 24}, {25, 35}};
    for (int i = 1; i <= hilos; ++i)
        EXPECT_EQ(rangoPorPosicion(i, hilos, porHilo, 35), esperados[i - 1]) << i;

    const RangoHilo cien[] = {{1, 25}, {26, 50}, {51, 75}, {76, 100}};
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(rangoPorPosicion(i, 4, registrosPorHilo(100, 4, true), 100), cien[i - 1]);
}

TEST(RangoPorPosicion, OneWorkerTakesEverythingOnlyWhenTheCopyIsOpen) {
    EXPECT_EQ(registrosPorHilo(42, 1, true), 42);
    EXPECT_EQ(registrosPorHilo(42, 1, false), 0);
}

// A dataset of (EMP, CON, NOM) rows in the given key order.
std::unique_ptr<data::ClientDataSet> keyedDataset(const QList<std::pair<int, int>>& keys) {
    auto ds = std::make_unique<data::ClientDataSet>();
    ds->GetFieldDefs()
        .Add(QStringLiteral("EMP"), data::FieldType::Integer)
        .Add(QStringLiteral("CON"), data::FieldType::Integer)
        .Add(QStringLiteral("NOM"), data::FieldType::String, 20);
    ds->CreateDataSet();
    for (const auto& [emp, con] : keys)
        ds->AppendRecord({Variant(emp), Variant(con), Variant(QStringLiteral("N%1").arg(emp))});
    ds->First();
    return ds;
}

QList<RangoHilo> rangosPorLlave(data::ClientDataSet& ds, const QString& llave, int hilos) {
    TCampos campos;
    campos.setDataset(&ds).setCamposLlave(llave).setNumHilos(hilos).setRegistrosPorHilo(ds.RecordCount() /
                                                                                        hilos);
    QList<RangoHilo> out;
    for (int i = 1; i <= hilos; ++i) {
        campos.setThreadId(i);
        campos.GetNextMaxMin();
        out << RangoHilo{campos.Minimo(), campos.Maximo()};
    }
    return out;
}

TEST(TCampos, SiblingsAtTheBoundaryStayWithTheFirstRange) {
    // Positions 24 to 27 share one employee; 100 records, 4 workers of 25.
    QList<std::pair<int, int>> keys;
    for (int pos = 1; pos <= 100; ++pos) keys << std::pair{pos >= 24 && pos <= 27 ? 24 : pos, pos};
    auto ds = keyedDataset(keys);
    const QList<RangoHilo> rangos = rangosPorLlave(*ds, QStringLiteral("EMP"), 4);
    const QList<RangoHilo> esperados{{1, 27}, {28, 52}, {53, 77}, {78, 100}};
    EXPECT_EQ(rangos, esperados);
}

TEST(TCampos, KeyValuesAndSiblingTest) {
    auto ds = keyedDataset({{1, 1}, {1, 2}, {2, 1}});
    TCampos campos;
    campos.setDataset(ds.get());
    EXPECT_FALSE(campos.SonHermanos()) << "no key fields";
    campos.setCamposLlave(QStringLiteral("EMP;FALTA"));
    EXPECT_EQ(campos.CamposLlave(), QStringLiteral("EMP;FALTA"));
    EXPECT_EQ(campos.ArrayCampos().arrayLength(), 2);
    EXPECT_TRUE(campos.ArrayCampos()[0].isUnassigned());
    campos.AsignarValoresCampos();
    EXPECT_EQ(campos.ArrayCampos()[0].toInt(), 1);
    EXPECT_TRUE(campos.ArrayCampos()[1].isNull()) << "a field the dataset lacks";
    ds->Next();
    EXPECT_TRUE(campos.SonHermanos()) << "same EMP; the missing field is not compared";
    ds->Next();
    EXPECT_FALSE(campos.SonHermanos());
    campos.setCamposLlave(QString());
    EXPECT_EQ(campos.ArrayCampos().arrayLength(), 0);
}

TEST(TCampos, ClosedOrEmptyDatasetLeavesTheRangeAsItWas) {
    data::ClientDataSet closed;
    TCampos campos;
    campos.setDataset(&closed).setCamposLlave(QStringLiteral("EMP")).setNumHilos(2).setRegistrosPorHilo(5);
    campos.setThreadId(1);
    campos.GetNextMaxMin();
    EXPECT_EQ(campos.Minimo(), 0);
    EXPECT_EQ(campos.Maximo(), 0);
    auto empty = keyedDataset({});
    campos.setDataset(empty.get());
    campos.GetNextMaxMin();
    EXPECT_EQ(campos.Maximo(), 0);
}

TEST(TCampos, AGroupThatRunsToTheEndEndsTheRangesEarly) {
    // Everything after position 10 is one employee: the first range swallows the rest.
    QList<std::pair<int, int>> keys;
    for (int pos = 1; pos <= 40; ++pos) keys << std::pair{pos >= 10 ? 10 : pos, pos};
    auto ds = keyedDataset(keys);
    const QList<RangoHilo> rangos = rangosPorLlave(*ds, QStringLiteral("EMP"), 4);
    EXPECT_EQ(rangos.first(), (RangoHilo{1, 40}));
}

// Brute force: group numbers per position, then the properties every partition must have.
TEST(TCampos, RandomDataMatchesABruteForcePartition) {
    QRandomGenerator rng(20261222);
    for (int round = 0; round < 200; ++round) {
        QList<std::pair<int, int>> keys;
        const int grupos = 1 + int(rng.bounded(60));
        for (int g = 0; g < grupos; ++g) {
            const int emp = g / 3, con = g % 3;  // two key fields; equal EMP alone is no sibling
            const int size = 1 + int(rng.bounded(rng.bounded(2) ? 2 : 9));
            for (int k = 0; k < size; ++k) keys << std::pair{emp, con};
        }
        const int registros = keys.size();
        const int hilos = 1 + int(rng.bounded(std::min(registros, 20)));
        auto ds = keyedDataset(keys);
        const QList<RangoHilo> rangos = rangosPorLlave(*ds, QStringLiteral("EMP;CON"), hilos);

        // Expected ends: the nominal end moved to the last position of its group.
        const int porHilo = registros / hilos;
        QList<int> finDeGrupo(registros + 1, 0);
        for (int pos = registros; pos >= 1; --pos)
            finDeGrupo[pos] = (pos < registros && keys[pos - 1] == keys[pos]) ? finDeGrupo[pos + 1] : pos;
        auto mismoGrupo = [&](int a, int b) { return keys[a - 1] == keys[b - 1]; };
        int previo = 0;
        for (int i = 1; i <= hilos; ++i) {
            const int nominal = previo + porHilo;
            const int fin = (i == hilos || nominal >= registros) ? registros : finDeGrupo[nominal];
            const RangoHilo esperado{previo + 1, fin};
            ASSERT_EQ(rangos[i - 1], esperado)
                << "round " << round << " worker " << i << " of " << hilos << " over " << registros;
            previo = fin;
        }
        // Whatever was started covers 1..R without splitting a group.
        for (const RangoHilo& r : rangos) {
            if (r.maximo < registros && r.maximo >= r.minimo) {
                EXPECT_FALSE(mismoGrupo(r.maximo, r.maximo + 1));
            }
        }
        EXPECT_EQ(rangos.last().maximo, registros);
    }
}

}  // namespace
