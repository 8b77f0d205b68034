// The tabulation form's engine without a window or a server: the selection's parameter check
// (blank, unreadable and reversed dates, the prototype as a number), the payroll type check, the
// date edits' key filter and exit rule, and the JSON parameter document.
#include "controls/s_client_dataset.h"
#include "host/session_context.h"
#include "modules/vnmvadar/nm_vadar.h"
#include "platform/data/params.h"
#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/ui/scripted_dialogs.h"

#include <gtest/gtest.h>

using namespace veltra;
using namespace veltra::forms;

namespace {

// Drives the engine the way the form would: a test writes the form's state, calls the handler,
// then reads the outcome from that state, the query's parameters or the text of the raised error.
// The TEST_F cases get a new session, data module and engine each time, so nothing set in one
// reaches the next. Inside one test the state does carry over, and several tests rely on that by
// changing only one field between calls. The mail text test needs no fixture because its handler
// is static.
class NmVadarEngine : public ::testing::Test {
  protected:
    SessionContext s;
    TDtmNmVadar dtm;
    // Built from s and dtm, so it must stay declared after both: members are constructed in
    // declaration order.
    NmVadar engine{s, dtm};
    // An alias of the engine's own state, so a write through e is what the next handler call
    // reads.
    EstadoNmVadar& e = engine.estadoNmVadar;

    // The handler's error text; empty when it did not raise.
    template <class F>
    static QString errorDe(F&& f) {
        // Only Error becomes text. Any other exception passes through and fails the test in
        // GoogleTest.
        try {
            f();
        } catch (const Error& err) {
            return err.message();
        }
        return QString();
    }
};

TEST_F(NmVadarEngine, SelectionParametersCheckTheDatesAndReadThePrototype) {
    struct Case {
        const char* name;
        QString inic, fina, prot;
        QString error;
        // Rows that expect an error leave this at -1, since the loop never compares it for them.
        int prototipo = -1;
    };
    // 31/02/2024 has the right shape but names no real day, so it gets the format message rather
    // than the blank one. A prototype such as 2x raises nothing and reads as -1, the same as an
    // empty one.
    const Case cases[] = {
        {"sin fecha inicial", "  ", "31/03/2024", "", textos::kSinFechas},
        {"sin fecha final", "01/03/2024", "", "", textos::kSinFechas},
        {"fecha ilegible", "31/02/2024", "31/03/2024", "", textos::kFormatoFechas},
        {"texto", "01/03/2024", "marzo", "", textos::kFormatoFechas},
        {"rango invertido", "31/03/2024", "01/03/2024", "", textos::kRangoFechas},
        {"sin prototipo", "01/03/2024", "31/03/2024", "", QString(), -1},
        {"prototipo no numérico", "01/03/2024", "31/03/2024", "2x", QString(), -1},
        {"prototipo", "01/03/2024", "31/03/2024", "3", QString(), 3},
        {"un solo día", "15/03/2024", "15/03/2024", "", QString(), -1},
    };
    for (const Case& c : cases) {
        e.EdtFecInic = c.inic;
        e.EdtFecFina = c.fina;
        e.EdtCodProt = c.prot;
        EXPECT_EQ(errorDe([&] { engine.VSDBQbe1SetupParametros(); }), c.error) << c.name;
        // A refused row has no parameters to compare. The query is shared by all rows, so it may
        // still hold the values of an earlier one.
        if (!c.error.isEmpty()) continue;
        auto& q = dtm.QryNmVadar();
        // The dereference relies on the row having passed the check above, which means both dates
        // are readable.
        EXPECT_EQ(q.ParamByName(QStringLiteral("pFEC_INIC")).AsDateTime(), *NmVadar::leerFecha(c.inic))
            << c.name;
        // the final day counts to its last second
        EXPECT_EQ(q.ParamByName(QStringLiteral("pFEC_FINA")).AsDateTime(),
                  dt::endOfDay(dt::toQDate(*NmVadar::leerFecha(c.fina))))
            << c.name;
        EXPECT_EQ(q.ParamByName(QStringLiteral("pCOD_PROT")).AsInteger(), c.prototipo) << c.name;
    }
}

TEST_F(NmVadarEngine, NoPayrollTypeStopsWithItsMessageAndLeavesTheQueryClosed) {
    // The default set passes; the parameter document further down shows it as all eight letters.
    e.tipos = TiposNomina{};
    EXPECT_EQ(errorDe([&] { engine.ValidarTipoNomina(); }), QString());
    // All eight flags have to go off, because the message is for an empty selection.
    e.tipos.normal = e.tipos.vacaciones = e.tipos.definitiva = e.tipos.adicional = e.tipos.cesantias =
        e.tipos.primasExtralegales = e.tipos.extranomina = e.tipos.primas = false;
    EXPECT_EQ(errorDe([&] { engine.ValidarTipoNomina(); }), textos::kSinTipoNomina);
    // Neither call opens the query, so the check can run ahead of the selection.
    EXPECT_FALSE(dtm.QryNmVadar().Active());
}

TEST_F(NmVadarEngine, DateEditsTakeDigitsTheSeparatorAndEditingKeysOnly) {
    // Codes 8, 9 and 13 are backspace, tab and Enter, which the filter must let through for the
    // edit to stay usable. Only the slash counts as a separator; dash, dot and space are refused.
    const std::pair<QChar, bool> keys[] = {
        {u'0', true},     {u'9', true},  {u'/', true},  {QChar(8), true}, {QChar(9), true}, {QChar(13), true},
        {QChar(7), true}, {u'a', false}, {u'-', false}, {u' ', false},    {u'.', false}};
    // The failure message prints the key's code, since the control characters would not be
    // visible.
    for (const auto& [key, accepted] : keys)
        EXPECT_EQ(NmVadar::EdtFecInicKeyPress(key), accepted) << int(key.unicode());
}

TEST_F(NmVadarEngine, LeavingTheDatesProposesTheMonthsEndAndRefusesWhatIsNotADate) {
    // 2024 is a leap year, so leaving the start date at 10/02/2024 proposes 29/02/2024 as the
    // final date.
    e.EdtFecInic = QStringLiteral("10/02/2024");
    engine.EdtFecInicExit(ControlNmVadar::EdtFecInic);
    EXPECT_EQ(e.EdtFecFina, fmt::dateToStr(*NmVadar::leerFecha(QStringLiteral("29/02/2024"))));
    // The second character is the letter o, not a zero. Leaving the edit has its own message,
    // different from the one the selection check gives.
    e.EdtFecInic = QStringLiteral("1o/02/2024");
    EXPECT_EQ(errorDe([&] { engine.EdtFecInicExit(ControlNmVadar::EdtFecInic); }), textos::kFechaNoValida);
    // A readable start date has to be back in place before the final date is tested, as the range
    // check compares the two.
    e.EdtFecInic = QStringLiteral("10/02/2024");
    e.EdtFecFina = QStringLiteral("09/02/2024");
    EXPECT_EQ(errorDe([&] { engine.EdtFecInicExit(ControlNmVadar::EdtFecFina); }), textos::kRangoFechas);
    // Equal dates form a valid one-day range; 09/02/2024 against 10/02/2024 was already reversed.
    e.EdtFecFina = QStringLiteral("10/02/2024");
    EXPECT_EQ(errorDe([&] { engine.EdtFecInicExit(ControlNmVadar::EdtFecFina); }), QString());
}

TEST_F(NmVadarEngine, TheDateButtonTakesTheEditsDateAndGivesItsChoiceBack) {
    e.EdtFecInic = QStringLiteral("05/03/2024");
    EXPECT_EQ(engine.VsFecMouseDown(ControlNmVadar::EdtFecInic), *NmVadar::leerFecha(e.EdtFecInic));
    // Text that is no date does not raise here: the calendar falls back to today.
    e.EdtFecFina = QStringLiteral("nada");
    EXPECT_EQ(engine.VsFecMouseDown(ControlNmVadar::EdtFecFina), dt::fromQDate(QDate::currentDate()));
    // The control passed in decides which edit receives the choice, and the unreadable text there
    // is replaced.
    engine.VsFecClick(ControlNmVadar::EdtFecFina, dt::fromQDate(QDate(2024, 3, 20)));
    EXPECT_EQ(e.EdtFecFina, fmt::dateToStr(dt::fromQDate(QDate(2024, 3, 20))));
}

TEST_F(NmVadarEngine, TheParameterDocumentHoldsTheFormsValuesInItsKeyOrder) {
    e.EdtFecInic = QStringLiteral("01/03/2024");
    e.EdtFecFina = QStringLiteral("31/03/2024");
    e.EdtCodProt = QStringLiteral("2");
    // The whole text is compared, so key order, ISO dates and the bare number for the prototype
    // all matter. tip_nomi is one string that carries its own quotes and commas. The employee and
    // contract keys are absent as long as nobody sets them.
    EXPECT_EQ(
        engine.documento({}).toJson().toStdString(),
        std::string("{\"fec_inic\":\"2024-03-01\",\"fec_fina\":\"2024-03-31\",\"cod_prot\":2,\"tip_nomi\":"
                    "\"'N','V','D','A','C','X','E','P'\",\"env_mail\":false,\"mai_asun\":\"\",\"mai_mens\":"
                    "\"\",\"mai_terc\":\"\",\"origen\":1}"));
    // Unreadable dates and no prototype: empty dates and -1; mailing carries its texts.
    e.EdtFecInic = QStringLiteral("xx");
    e.EdtCodProt.clear();
    e.chkCorreo = true;
    // Changes origen to 0; the first document showed the default, 1.
    e.RdgFuente = 0;
    TextosCorreo t;
    t.Asunto = QStringLiteral("Desprendible");
    t.Mensaje = QStringLiteral("Adjunto.");
    TabulationDocument doc = engine.documento(t);
    // Employee and contract are set on the returned document, not on the engine. Once set, their
    // keys appear between mai_terc and origen.
    doc.codEmpl = 1005;
    doc.nroCont = QStringLiteral("100001");
    EXPECT_EQ(doc.toJson().toStdString(),
              std::string(
                  "{\"fec_inic\":\"\",\"fec_fina\":\"2024-03-31\",\"cod_prot\":-1,\"tip_nomi\":\"'N','V',"
                  "'D','A','C','X','E','P'\",\"env_mail\":true,\"mai_asun\":\"Desprendible\",\"mai_mens\":"
                  "\"Adjunto.\",\"mai_terc\":\"\",\"cod_empl\":1005,\"nro_cont\":\"100001\",\"origen\":0}"));
}

TEST(NmTxMaiEngine, ABlankSubjectIsRefusedAndTheLinesAreJoined) {
    EXPECT_THROW(NmTxMai::BtnAceptarClick(QStringLiteral("   "), {}), Error);
    // Caught by hand because the message is needed as well as the type.
    try {
        NmTxMai::BtnAceptarClick(QString(), {});
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("No ha ingresado un asunto válido..."));
    }
    // Blanks around the subject count only for the check: the text comes back untrimmed. The lines
    // are joined with a carriage return and line feed between them and none after the last.
    const TextosCorreo t =
        NmTxMai::BtnAceptarClick(QStringLiteral(" Asunto "), {QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(t.Asunto, QStringLiteral(" Asunto "));
    EXPECT_EQ(t.Mensaje, QStringLiteral("a\r\nb"));
    // The handler receives only subject and lines, so the image and the third party stay empty.
    EXPECT_TRUE(t.Imagen.isEmpty());
    EXPECT_TRUE(t.Tercero.isEmpty());
}

}  // namespace

TEST_F(NmVadarEngine, TheRecordLabelReadsAsTheFormDefinesItUntilTheSelectionOpens) {
    // The two texts differ by the blank before the closing bracket, and both are compared to the
    // character. Making them alike would break one of these expectations.
    EXPECT_EQ(e.LblNroReg, QStringLiteral("Nro. Registros ( 0 )"));
    // the data module's count then takes over
    EXPECT_EQ(TDtmNmVadar::textoNroRegistros(0), QStringLiteral("Nro. Registros ( 0)"));
}
