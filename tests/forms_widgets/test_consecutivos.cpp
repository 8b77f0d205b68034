// The consecutive numbers of the process form base against the real server: reading the next
// number of a yearly, a monthly and a permanent consecutive, a full period, a document numbered
// offline, and two sessions racing for numbers, which never take the same one nor pass the
// maximum.
#include "form_fixture.h"

#include "forms/remote_function.h"
#include "platform/datetime.h"
#include "platform/db/connection.h"

#include <QDate>
#include <thread>

namespace veltra::test {
namespace {

using data::FieldType;

class Consecutivos : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        if (IsSkipped()) return;
        db::Connection& db = formsDb();
        for (const char* sql :
             {"DELETE FROM GN_PERCO WHERE COD_CONS >= 900", "DELETE FROM GN_DOCUM WHERE COD_DOCU >= 900",
              "DELETE FROM GN_CONSE WHERE COD_CONS >= 900"})
            db.execute(QString::fromLatin1(sql));
        const QString audit = QStringLiteral(", 'TEST', '2024-03-01 00:00:00', 'A')");
        db.execute(
            "INSERT INTO GN_CONSE (COD_EMPR, COD_CONS, NOM_CONS, PER_CONS, NUM_CONS, ACT_USUA, ACT_HORA, "
            "ACT_ESTA) VALUES (1, 901, 'Anual', 'A', 0" +
            audit);
        db.execute(
            "INSERT INTO GN_CONSE (COD_EMPR, COD_CONS, NOM_CONS, PER_CONS, NUM_CONS, ACT_USUA, ACT_HORA, "
            "ACT_ESTA) VALUES (1, 902, 'Mensual', 'M', 0" +
            audit);
        db.execute(
            "INSERT INTO GN_CONSE (COD_EMPR, COD_CONS, NOM_CONS, PER_CONS, NUM_CONS, ACT_USUA, ACT_HORA, "
            "ACT_ESTA) VALUES (1, 903, 'Permanente', 'P', 7" +
            audit);
        for (const auto& [docu, cons, line] :
             {std::tuple{901, 901, "S"}, {902, 902, "S"}, {903, 903, "S"}, {904, 901, "N"}})
            db.execute(
                QStringLiteral(
                    "INSERT INTO GN_DOCUM (COD_EMPR, COD_DOCU, NOM_DOCU, CON_LINE, COD_CONS, ACT_USUA, "
                    "ACT_HORA, ACT_ESTA) VALUES (1, %1, 'Doc', '%2', %3")
                    .arg(docu)
                    .arg(QLatin1String(line))
                    .arg(cons) +
                audit);
        db.execute(
            "INSERT INTO GN_PERCO (COD_EMPR, COD_CONS, ANO_PERI, MES_PERI, NUM_CONS, MAX_CONS, ACT_USUA, "
            "ACT_HORA, ACT_ESTA) VALUES (1, 901, 2024, 0, 1, 40" +
            audit);
        db.execute(
            "INSERT INTO GN_PERCO (COD_EMPR, COD_CONS, ANO_PERI, MES_PERI, NUM_CONS, MAX_CONS, ACT_USUA, "
            "ACT_HORA, ACT_ESTA) VALUES (1, 902, 2024, 3, 5, 5" +
            audit);
    }
    static dt::TDateTime marzo() { return dt::fromQDate(QDate(2024, 3, 10)); }
};

TEST_F(Consecutivos, ReadAndTakeNumbersOfEachPeriodKind) {
    forms::TFrmNmVadar& f = abrir();
    ASSERT_TRUE(f.engine().estado.sesionLista);
    forms::FormaProcesos& e = f.engine();
    EXPECT_EQ(e.Leer_Consecutivo(1, 901, marzo()), 1);
    EXPECT_EQ(e.Leer_Consecutivo(1, 902, marzo()), 5);
    EXPECT_EQ(e.Leer_Consecutivo(1, 903, marzo()), 7);
    EXPECT_EQ(e.Leer_Consecutivo(1, 904, marzo()), 0) << "numbered offline";
    EXPECT_EQ(e.Leer_Consecutivo(1, 999, marzo()), -1) << "no such document";
    EXPECT_EQ(e.Leer_Consecutivo(1, 902, dt::fromQDate(QDate(2024, 4, 1))), -3) << "no period row";

    EXPECT_TRUE(e.Actualizar_Consecutivo(1, 901, marzo()));
    EXPECT_EQ(e.Leer_Consecutivo(1, 901, marzo()), 2);
    EXPECT_TRUE(e.Actualizar_Consecutivo(1, 903, marzo()));
    EXPECT_EQ(e.Leer_Consecutivo(1, 903, marzo()), 8);
    EXPECT_TRUE(e.Actualizar_Consecutivo(1, 904, marzo())) << "offline numbering has nothing to take";
    EXPECT_FALSE(e.Actualizar_Consecutivo(1, 999, marzo()));
    // The monthly number at its maximum is taken once more, then the period is full.
    EXPECT_TRUE(e.Actualizar_Consecutivo(1, 902, marzo()));
    EXPECT_EQ(e.Leer_Consecutivo(1, 902, marzo()), -2);
    EXPECT_FALSE(e.Actualizar_Consecutivo(1, 902, marzo()));
    EXPECT_FALSE(e.Actualizar_Consecutivo(2, 901, marzo())) << "another company than the session's";
}

TEST_F(Consecutivos, TwoSessionsRacingNeverTakeMoreThanThePeriodHolds) {
    constexpr int kIntentos = 30;
    std::atomic<int> tomados{0};
    auto sesion = [&] {
        auto c = server->session(QStringLiteral("SUPERVIS"), 1);
        for (int i = 0; i < kIntentos; ++i) {
            Variant out;
            QString error;
            const VariantArray in{Variant(1), Variant(901), Variant(2024), Variant(3)};
            if (forms::ExecRemoteFunctionTS(*c, QStringLiteral("ActualizarConsecutivo"), Variant(in), out,
                                            error) == 0 &&
                out.toArray().value(0).toBool())
                ++tomados;
        }
    };
    std::thread a(sesion), b(sesion);
    a.join();
    b.join();
    // From 1 to 40 inclusive: forty numbers, each taken once.
    EXPECT_EQ(tomados.load(), 40);
    EXPECT_EQ(
        formsDb()
            .scalar(QStringLiteral("SELECT NUM_CONS FROM GN_PERCO WHERE COD_EMPR = 1 AND COD_CONS = 901 AND "
                                   "ANO_PERI = 2024 AND MES_PERI = 0"))
            .toInt(),
        41);
}

}  // namespace
}  // namespace veltra::test
