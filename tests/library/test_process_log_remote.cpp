// The run's log and registration are deleted through the server's EjecutarSQL: the statements,
// their values in order, and the error texts of each step.
#include "library/dtm_gn_libre.h"
#include "platform/error.h"
#include "process/test_tmv_dcom_server.h"

#include <gtest/gtest.h>

using namespace veltra;
using veltra::library::TDtmGnLibre;

namespace {

// Replaces the server's EjecutarSQL with a handler that records each call and can refuse a chosen
// one, so tests see both what is sent and how a refusal is reported.
class RemoteDeletes : public ::testing::Test {
  protected:
    void SetUp() override {
        server.configure(connection);
        // Slot 0 holds an array with the statement first and its values after it. A refusal puts
        // its text in slot 2 and returns 0; success returns 1.
        server.setMethod(QStringLiteral("EjecutarSQL"), [this](VariantArray& args) {
            sent << args[0];
            // The current call is already in the list, so size minus one is its index, counted
            // from 0.
            if (failOn >= 0 && sent.size() - 1 == failOn) {
                args[2] = QStringLiteral("permiso denegado");
                return Variant(0);
            }
            return Variant(1);
        });
    }
    QString statement(int i) const { return sent[i][0].toString(); }

    test::GenericServer server;
    rpc::DCOMConnection connection;
    QList<Variant> sent;
    // -1 lets every call succeed.
    int failOn = -1;
    TDtmGnLibre m;
};

}  // namespace

TEST_F(RemoteDeletes, TheLogGoesBeforeItsHeader) {
    // The blanks and the mixed case are deliberate: both codes must arrive trimmed and in upper
    // case.
    m.LimpiarLogErrores(&connection, 1, 900, QStringLiteral(" admin "), QStringLiteral("vnmvadar "));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(
        statement(0),
        QStringLiteral(
            " DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    "
            "AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND "
            "(UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) "));
    EXPECT_TRUE(statement(1).startsWith(QStringLiteral(" DELETE FROM GN_LOGPR  WHERE")));
    const Variant& v = sent[0];
    // The statement plus four values, in the order in which the parameters appear in it.
    ASSERT_EQ(v.arrayLength(), 5);
    EXPECT_EQ(v[1].toInt(), 1);
    EXPECT_EQ(v[2].toInt(), 900);
    EXPECT_EQ(v[3].toString(), QStringLiteral("ADMIN"));
    EXPECT_EQ(v[4].toString(), QStringLiteral("VNMVADAR"));
}

TEST_F(RemoteDeletes, EachStepHasItsErrorText) {
    const struct {
        const char* name;
        int failOn;
        const char* message;
        // How many statements must have been sent: a failure on the log stops the run before the
        // header is tried.
        int statements;
    } cases[] = {
        {"the log", 0, "Error al Borrar el Detalle del Log de Errores: permiso denegado", 1},
        {"the header", 1, "Error al Borrar el Log de Errores: permiso denegado", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed because failOn counts from the start of this list.
        sent.clear();
        failOn = c.failOn;
        try {
            m.LimpiarLogErrores(&connection, 1, 900, QStringLiteral("ADMIN"), QStringLiteral("VNmVadar"));
            FAIL();
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(sent.size(), c.statements);
    }
}

TEST_F(RemoteDeletes, TheRegistrationWithTheValuesAsGiven) {
    m.LimpiarRegistroProc(&connection, 1, 900, QStringLiteral("admin"), QStringLiteral("VNmVadar"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(statement(0).startsWith(
        QStringLiteral(" DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        "
                       "(RMT_IPRO = :PIN_RMT_IPRO) AND")));
    // Unlike LimpiarLogErrores, this call does not change the case of the user code.
    EXPECT_EQ(sent[0][3].toString(), QStringLiteral("admin"));
    // The list still holds the first call, so the next one has index 1.
    failOn = 1;
    try {
        m.LimpiarRegistroProc(&connection, 1, 900, QStringLiteral("admin"), QStringLiteral("VNmVadar"));
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error al Borrar el Registro del Proceso: permiso denegado"));
    }
}
