// The envelope against a real server on loopback: what goes out, how answers are split, what lands
// in the client's log, and the three ways a call fails.
#include "diagnostics/tmv_log_errores.h"
#include "process/test_tmv_dcom_server.h"
#include "process/tmv_dcom_client.h"
#include "process/tmv_parametros.h"
#include "protocol/remote_names.h"

#include <gtest/gtest.h>

using namespace veltra;
using veltra::process::TmvDCOM;
using veltra::process::TmvDCOMClient;
using veltra::test::answerOf;

namespace {

class EnvelopeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server.configure(connection);
        client.mvLog().setDebugMode(true);
    }

    // A Generic that answers with `answer` and `code`.
    void answer(const Variant& a, int code = 0) {
        server.setGeneric([a, code](Variant&, Variant& out) {
            out = a;
            return code;
        });
    }

    test::GenericServer server;
    rpc::DCOMConnection connection;
    TmvDCOMClient client{&connection};
};

bool same(const Variant& a, const Variant& b) {
    return a.identical(b);
}

QString serverErrorsXml() {
    diagnostics::TmvLogErrores errors;
    errors.AddError(QStringLiteral("Empleado sin contrato"), QStringLiteral("1001"));
    errors.AddWarning(QStringLiteral("Concepto sin valor"), QStringLiteral("1002"));
    return errors.GetXMLErrors();
}

}  // namespace

TEST_F(EnvelopeTest, UnassignedInputSendsOnlyTheFunctionName) {
    answer(answerOf({QString()}));
    client.Init();
    client.vDataIn = Variant();
    EXPECT_EQ(client.ExecRemoteFunction(QStringLiteral("&Ping")), 0);
    const Variant request = server.lastRequest();
    ASSERT_EQ(request.arrayLength(), 1);
    EXPECT_EQ(request[0].toString(), QStringLiteral("&Ping"));
}

TEST_F(EnvelopeTest, ParametersReplaceThePreviousInput) {
    answer(answerOf({QString()}));
    client.setDataIn(Variant(VariantArray{Variant(1), Variant(2), Variant(3)}));
    client.mvParams()
        .SetParam(QStringLiteral("json"), QStringLiteral("{\"a\":1}"))
        .SetParam(QStringLiteral("n"), 7);
    ASSERT_EQ(client.ExecRemoteFunction(protocol::function::GenerarReporte), 0);

    const Variant request = server.lastRequest();
    ASSERT_EQ(request.arrayLength(), 6);
    EXPECT_EQ(request[0].toString(), protocol::function::GenerarReporte);
    EXPECT_EQ(request[1].toString(), QStringLiteral("<%PARAMETROS%>"));
    EXPECT_EQ(request[2].toString(), QStringLiteral("json;n"));
    EXPECT_EQ(request[3].toString(), QStringLiteral("{\"a\":1}"));
    EXPECT_TRUE(same(request[4], Variant(7)));
    EXPECT_TRUE(request[5].isUnassigned());
    EXPECT_TRUE(TmvDCOM::ContieneParams(client.vDataIn));
}

TEST_F(EnvelopeTest, SetDataInClearsTheParameters) {
    answer(answerOf({QString()}));
    client.mvParams().SetParam(QStringLiteral("ruta"), QStringLiteral("x"));
    client.setDataIn(Variant(VariantArray{Variant(QStringLiteral("dato"))}));
    EXPECT_EQ(client.mvParams().Count(), 0);
    ASSERT_EQ(client.ExecRemoteFunction(QStringLiteral("F")), 0);
    const Variant request = server.lastRequest();
    ASSERT_EQ(request.arrayLength(), 2);
    EXPECT_EQ(request[1].toString(), QStringLiteral("dato"));
}

TEST_F(EnvelopeTest, AnswersAreSplitIntoErrorTextAndOutput) {
    struct Case {
        const char* name;
        Variant answer;
        int code;
        int expectedResult;
        QString expectedError;
        int expectedOutput;  // elements of vDataOut
    };
    const Case cases[] = {
        {"only the error text", answerOf({QString()}), 0, 0, QString(), 0},
        {"server error with its code", answerOf({QStringLiteral("Empresa no autorizada")}), 3, 3,
         QStringLiteral("Empresa no autorizada"), 0},
        {"error text and data", answerOf({QStringLiteral("aviso"), 10, QStringLiteral("b")}), 0, 0,
         QStringLiteral("aviso"), 2},
        {"Null error text", answerOf({Variant::null(), 5}), 0, 0, QString(), 1},
        {"no array at all", Variant(), 4, 4, QString(), 0},
        {"a text instead of an array", Variant(QStringLiteral("x")), 0, 0, QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer(c.answer, c.code);
        client.Init();
        EXPECT_EQ(client.ExecRemoteFunction(QStringLiteral("F")), c.expectedResult);
        EXPECT_EQ(client.StError(), c.expectedError);
        EXPECT_TRUE(client.vDataOut.isArray());
        EXPECT_EQ(client.vDataOut.arrayLength(), c.expectedOutput);
    }
}

TEST_F(EnvelopeTest, AnAnswerArrayWithoutElementsFails) {
    answer(Variant(VariantArray()));
    EXPECT_EQ(client.ExecRemoteFunction(QStringLiteral("F")), 1);
    EXPECT_TRUE(
        client.StError().startsWith(QStringLiteral("Error al llamar la función remota 'F'\r\nError: ")))
        << client.StError().toStdString();
}

TEST_F(EnvelopeTest, ServerLogTextIsTakenOutAndAttached) {
    client.mvLog().Add(QStringLiteral("antes"));
    answer(answerOf({QString(), QStringLiteral("<%TEXTOLOG%>[SRV 10:00:00] calculando"), 42}));
    ASSERT_EQ(client.ExecRemoteFunction(QStringLiteral("F")), 0);
    ASSERT_EQ(client.vDataOut.arrayLength(), 1);
    EXPECT_TRUE(same(client.vDataOut[0], Variant(42)));
    const QStringList lines = client.mvLog().Lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("[SRV 10:00:00] calculando"))) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.last().isEmpty());
}

TEST_F(EnvelopeTest, AnEmptyServerLogElementIsAttachedAsNULL) {
    answer(answerOf({QString(), QStringLiteral("<%TEXTOLOG%>")}));
    ASSERT_EQ(client.ExecRemoteFunction(QStringLiteral("F")), 0);
    EXPECT_EQ(client.vDataOut.arrayLength(), 0);
    EXPECT_TRUE(client.mvLog().Lines().contains(QStringLiteral("NULL")));
}

TEST_F(EnvelopeTest, ServerErrorsLandInTheClientsErrorLog) {
    answer(answerOf({QString(), 1, QStringLiteral("<%XMLERRORS%>") + serverErrorsXml(),
                     QStringLiteral("<%TEXTOLOG%>servidor")}));
    ASSERT_EQ(client.ExecRemoteFunction(protocol::function::GenerarReporte), 0);
    ASSERT_EQ(client.vDataOut.arrayLength(), 1);
    EXPECT_TRUE(same(client.vDataOut[0], Variant(1)));
    EXPECT_EQ(client.mvLog().mvLogErrores().count(), 2);
    EXPECT_TRUE(client.mvLog().HayErrores());
    EXPECT_TRUE(client.mvLog().HayWarnings());
}

TEST_F(EnvelopeTest, BadErrorListsLeaveAUsableEmptyLog) {
    const QString good = serverErrorsXml();
    const struct {
        const char* name;
        QString element;
    } cases[] = {
        {"empty", QStringLiteral("<%XMLERRORS%>")},
        {"NULL", QStringLiteral("<%XMLERRORS%>NULL")},
        {"truncated", QStringLiteral("<%XMLERRORS%>") + good.left(good.size() / 2)},
        {"another table",
         QStringLiteral("<%XMLERRORS%><?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                        "<FIELD attrname=\"COD_EMPL\" fieldtype=\"i4\"/></FIELDS><PARAMS/></METADATA>"
                        "<ROWDATA><ROW COD_EMPL=\"7\"/></ROWDATA></DATAPACKET>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        client.mvLog().ClearErrors();
        answer(answerOf({QString(), c.element, 5}));
        EXPECT_EQ(client.ExecRemoteFunction(QStringLiteral("F")), 0);
        EXPECT_EQ(client.StError(), QString());
        ASSERT_EQ(client.vDataOut.arrayLength(), 1);
        EXPECT_FALSE(client.mvLog().HayErrores());
        // still usable afterwards
        client.mvLog().AddError(QStringLiteral("local"));
        EXPECT_TRUE(client.mvLog().HayErrores());
    }
}

TEST_F(EnvelopeTest, AServerThatRaisesGivesTheDispatchFailureText) {
    server.setGeneric([](Variant&, Variant&) -> int { throw Error(QStringLiteral("Sesión vencida")); });
    EXPECT_EQ(client.ExecRemoteFunction(QStringLiteral("Mi'Función")), 1);
    EXPECT_EQ(
        client.StError(),
        QStringLiteral(
            "Error al llamar la función remota 'Mi''Función'\r\nError: [AppServer.Generic].Sesión vencida"));
}

TEST(EnvelopeUnreachable, AServerThatIsNotThereGivesResultOne) {
    rpc::DCOMConnection connection;
    {
        test::GenericServer gone;
        gone.configure(connection);
    }  // stopped: nothing listens on that port any more
    TmvDCOMClient client(&connection);
    EXPECT_EQ(client.ExecRemoteFunction(QStringLiteral("&Ping")), 1);
    EXPECT_TRUE(
        client.StError().startsWith(QStringLiteral("Error al llamar la función remota '&Ping'\r\nError: ")));
    EXPECT_TRUE(client.StError().contains(QStringLiteral("[AppServer.Generic].")));
    EXPECT_TRUE(client.vDataOut.isArray());
}

TEST_F(EnvelopeTest, GetValueFromAnswersTheElementOrTheDefault) {
    answer(answerOf({QString(), QStringLiteral("uno"), QStringLiteral("dos")}));
    EXPECT_EQ(client.getValueFrom(QStringLiteral("F"), QStringLiteral("def"), 1).toString(),
              QStringLiteral("dos"));
    EXPECT_EQ(client.getValueFrom(QStringLiteral("F"), QStringLiteral("def"), 2).toString(),
              QStringLiteral("def"));
    answer(answerOf({QStringLiteral("falló"), QStringLiteral("uno")}), 2);
    EXPECT_EQ(client.getValueFrom(QStringLiteral("F"), QStringLiteral("def"), 0).toString(),
              QStringLiteral("def"));
}

TEST(EnvelopeData, ElementsOrDefaults) {
    TmvDCOMClient client(nullptr);
    EXPECT_EQ(client.getDataOut(0, QStringLiteral("d")).toString(), QStringLiteral("d"));
    const Variant arr(VariantArray{Variant(5), Variant::null()});
    EXPECT_TRUE(same(TmvDCOM::getData(arr, 0, 9), Variant(5)));
    EXPECT_TRUE(TmvDCOM::getData(arr, 1, 9).isNull());
    EXPECT_TRUE(same(TmvDCOM::getData(arr, 2, 9), Variant(9)));
    EXPECT_TRUE(same(TmvDCOM::getData(arr, -1, 9), Variant(9)));
    EXPECT_TRUE(same(TmvDCOM::getData(Variant(5), 0, 9), Variant(9)));
    EXPECT_TRUE(same(TmvDCOM::getData(Variant(VariantArray()), 0, 9), Variant(9)));
    EXPECT_FALSE(TmvDCOM::ContieneParams(Variant(VariantArray{Variant(QStringLiteral("<%parametros%>"))})));
    EXPECT_FALSE(TmvDCOM::ContieneParams(Variant(VariantArray())));
    EXPECT_TRUE(TmvDCOM::ContieneParams(Variant(VariantArray{Variant(QStringLiteral("<%PARAMETROS%>"))})));
}

TEST(EnvelopeData, WithoutAConnectionTheCallFailsQuietly) {
    TmvDCOMClient client(nullptr);
    EXPECT_EQ(client.ExecRemoteFunction(QStringLiteral("F")), 1);
    EXPECT_TRUE(client.StError().contains(QStringLiteral("[AppServer.Generic].")));
}

TEST(EnvelopeData, InicializarEmptiesEverything) {
    TmvDCOMClient client(nullptr);
    client.vDataIn = Variant(3);
    client.vDataOut = Variant(4);
    client.SetStError(QStringLiteral("e")).SetJSONParams(QStringLiteral("{}"));
    client.mvParams().SetParam(QStringLiteral("a"), 1);
    client.Init();
    EXPECT_EQ(client.vDataIn.arrayLength(), 0);
    EXPECT_TRUE(client.vDataIn.isArray());
    EXPECT_TRUE(client.vDataOut.isArray());
    EXPECT_EQ(client.wErrorText(), QString());
    EXPECT_EQ(client.JSONParams(), QString());
    EXPECT_EQ(client.mvParams().Count(), 0);
    EXPECT_EQ(client.mvLog().Entorno(), diagnostics::teCliente);
}
