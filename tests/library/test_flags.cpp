// Process flags: the flags file and the GN_DLOGF rows numbered from GN_CORMT.
#include "library/dtm_gn_libre.h"
#include "library/test_process_log_fixture.h"

#include <gtest/gtest.h>

using namespace veltra;
using veltra::library::TDtmGnLibre;

namespace {

// db is declared before m, so m, which is handed the raw connection pointer, is destroyed first.
// The connection has to outlive the module.
class Flags : public ::testing::Test {
  protected:
    void SetUp() override {
        QString skip;
        url = test::logDatabase(QStringLiteral("sqlite"), QStringLiteral("flags"), &skip);
        db = std::make_unique<db::Connection>(db::DatabaseUrl::parse(url));
        m.setDBGnLibre(db.get());
        m.gSmCodigoEmpresa = 1;
        m.gStCodProg = QStringLiteral("VNmVadar");
    }
    QString url;
    std::unique_ptr<db::Connection> db;
    TDtmGnLibre m;
};

}  // namespace

TEST_F(Flags, EachFlagIsALineAndANumberedRow) {
    // The test does not create nuevo/sub itself; InicBanderas has to make the missing directories
    // before it opens the file.
    const QString file = test::tempDir(QStringLiteral("flags")) + QStringLiteral("/nuevo/sub/banderas.txt");
    m.InicBanderas(file, db.get(), QStringLiteral("ADMIN"), 45292.0);
    EXPECT_TRUE(m.gBoBanderasAbierto);
    EXPECT_EQ(m.gDataIB[1].toString(), QStringLiteral("GN_DLOGF"));
    m.GenerarBandera(QStringLiteral("Inicio del cálculo"));
    m.GenerarBandera(QStringLiteral("Fin"));
    m.CerrarBanderas(0, 0);
    EXPECT_FALSE(m.gBoBanderasAbierto);

    // Read back after CerrarBanderas, when the lines are sure to have left any write buffer.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("Inicio del cálculo\nFin\n"));
    const data::Packet p = db->select(
        QStringLiteral("SELECT RMT_FLAG, TXT_FLAG, COD_USUA, RMT_LOGP FROM GN_DLOGF ORDER BY RMT_FLAG"));
    ASSERT_EQ(p.rows.size(), 2);
    // The fixture leaves GN_CORMT empty, so the numbers start at 1 and the second flag gets 2.
    EXPECT_EQ(p.rows[0][0].toInt(), 1);
    EXPECT_EQ(p.rows[0][1].toString(), QStringLiteral("Inicio del cálculo"));
    EXPECT_EQ(p.rows[0][2].toString().trimmed(), QStringLiteral("ADMIN"));
    EXPECT_EQ(p.rows[0][3].toInt(), 0);  // no log was started
    EXPECT_EQ(p.rows[1][0].toInt(), 2);
}

TEST_F(Flags, AFlagWhoseLineCannotBeWrittenInsertsNothing) {
    // On Linux /dev/full can be opened, but writing to it fails as on a full disk. Opening
    // therefore succeeds and the error comes from GenerarBandera. The line goes to the file before
    // the row goes to the table, which is why the count stays 0.
    m.InicBanderas(QStringLiteral("/dev/full"), db.get(), QStringLiteral("ADMIN"), 45292.0);
    try {
        m.GenerarBandera(QStringLiteral("no cabe"));
        FAIL();
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("/dev/full"))) << e.message().toStdString();
    }
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGF")).toInt(), 0);
    m.CerrarBanderas(0, 0);
    EXPECT_THROW(m.GenerarBandera(QStringLiteral("cerrado")), Error);
}

TEST(ErrorTextFile, EachTitleIsALineEndingInABlank) {
    TDtmGnLibre m;
    // A null string means that no error was raised, so comparing with QString() below checks that
    // the title was accepted.
    const auto errorOf = [&](const QString& title) {
        try {
            m.GrabarTitulo(title);
        } catch (const Error& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(errorOf(QStringLiteral("antes de abrir")),
              QStringLiteral("El archivo de errores no ha sido abierto"));

    const QString file = test::tempDir(QStringLiteral("errores")) + QStringLiteral("/wrk/errores.txt");
    m.InicArchivoErrores(file);
    EXPECT_EQ(errorOf(QStringLiteral("Inconsistencias de marzo")), QString());
    EXPECT_EQ(errorOf(QStringLiteral("Contrato 7")), QString());
    m.CerrarArchivoErrores();
    // Closing puts the module back in the state before opening, with the same error message.
    EXPECT_EQ(errorOf(QStringLiteral("después de cerrar")),
              QStringLiteral("El archivo de errores no ha sido abierto"));

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The blank before each line break is part of the file format being checked.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("Inconsistencias de marzo \nContrato 7 \n"));

    // a title that cannot be written says where
    m.InicArchivoErrores(QStringLiteral("/dev/full"));
    EXPECT_TRUE(errorOf(QStringLiteral("no cabe")).contains(QStringLiteral("/dev/full")));
    m.CerrarArchivoErrores();
}
