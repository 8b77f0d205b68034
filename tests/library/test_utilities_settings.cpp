#include "library/dtm_gn_libre.h"
#include "library/test_utilities.h"
#include "platform/platformtest.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

using namespace veltra;
using library::TDtmGnLibre;
using test::errorOf;

namespace {

const QString kSinFormato = QStringLiteral("No se ha configurado un formato para fecha de servidor");

// Writes the installation's texts file where the suite's "C:\Veltra\Version" folder lands, and
// removes it afterwards.
class GnLibreSettings : public ::testing::Test {
  protected:
    void SetUp() override { QFile::remove(path()); }
    void TearDown() override { QFile::remove(path()); }

    static QString path() { return QDir(qEnvironmentVariable("VELTRA_ROOT")).filePath("Version/Textos.ini"); }

    static void write(const QByteArray& text) {
        QDir().mkpath(QFileInfo(path()).path());
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    test::ScopedSettings settings_{test::spanishSettings()};
    const dt::TDateTime fecha_ = test::ymdhms(2023, 2, 5, 10, 30, 15);
};

}  // namespace

TEST_F(GnLibreSettings, WithoutTheFile) {
    EXPECT_EQ(errorOf([this] { TDtmGnLibre::FechaServidor(fecha_); }), kSinFormato);
    EXPECT_EQ(TDtmGnLibre::VersionMSSQL(), 65);
}

TEST_F(GnLibreSettings, FechaServidorUsesTheConfiguredPicture) {
    const struct {
        const char* name;
        const char* file;
        const char* expected;
    } cases[] = {
        {"plain", "[FormatoFechaServidor]\nFormato=yyyy-mm-dd hh:nn:ss\n", "2023-02-05 10:30:15"},
        {"names in another case, blanks and a comment",
         "; servidor\r\n[formatofechaservidor]\r\n  FORMATO = dd/mm/yyyy  \r\n", "05/02/2023"},
        {"month names of the settings in force",
         "[VERSION]\nMSSQL=2019\n[FormatoFechaServidor]\nFormato=d mmm yyyy\n", "5 feb 2023"},
        {"the key of another section does not count",
         "[Otra]\nFormato=yyyy\n[FormatoFechaServidor]\nFormato=mm/dd/yyyy\n", "02/05/2023"},
    };
    for (const auto& c : cases) {
        write(c.file);
        EXPECT_EQ(TDtmGnLibre::FechaServidor(fecha_), c.expected) << c.name;
    }
}

TEST_F(GnLibreSettings, FechaServidorWithoutAFormat) {
    for (const char* file :
         {"[FormatoFechaServidor]\nFormato=\n", "[Otra]\nFormato=yyyy\n", "[VERSION]\nMSSQL=80\n"}) {
        write(file);
        EXPECT_EQ(errorOf([this] { TDtmGnLibre::FechaServidor(fecha_); }), kSinFormato) << file;
    }
}

TEST_F(GnLibreSettings, VersionMSSQL) {
    const struct {
        const char* name;
        const char* file;
        qint16 expected;
    } cases[] = {
        {"configured", "[VERSION]\nMSSQL=2019\n", 2019},
        {"section in lower case", "[version]\nmssql=80\n", 80},
        {"not a number", "[VERSION]\nMSSQL=dos mil\n", 65},
        {"empty", "[VERSION]\nMSSQL=\n", 65},
        {"missing key", "[VERSION]\nORACLE=19\n", 65},
    };
    for (const auto& c : cases) {
        write(c.file);
        EXPECT_EQ(TDtmGnLibre::VersionMSSQL(), c.expected) << c.name;
    }
}
