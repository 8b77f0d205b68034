// The client form ancestor's core services: variant array elements, text between markers, the
// export registry, the runtime component list and the direct remote call's failure texts.
#include "forms/export_registry.h"
#include "forms/remote_function.h"
#include "forms/runtime_components.h"
#include "forms/value_helpers.h"
#include "platform/data/client_dataset.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/rpc/server_registry.h"
#include "protocol/remote_names.h"

#include <gtest/gtest.h>

using namespace veltra;
using namespace veltra::forms;

namespace {

TEST(ValOfVarArray, AnElementThatIsThereOrTheDefault) {
    const Variant a(VariantArray{Variant(1), Variant(), Variant(QStringLiteral("x"))});
    EXPECT_EQ(ValOfVarArray(a, 0).toInt(), 1);
    EXPECT_EQ(ValOfVarArray(a, 2).toString(), QStringLiteral("x"));
    EXPECT_TRUE(ValOfVarArray(a, 1).isEmptyOrNull());
    EXPECT_EQ(ValOfVarArray(a, 1, Variant(7)).toInt(), 7);
    EXPECT_EQ(ValOfVarArray(a, 3, Variant(7)).toInt(), 7);
    EXPECT_EQ(ValOfVarArray(Variant(5), 0, Variant(7)).toInt(), 7) << "not an array";
    EXPECT_TRUE(ValOfVarArray(a, 1, Variant::null()).isEmptyOrNull());
}

TEST(CopyFromTo, TheTextBetweenTheMarkers) {
    struct Case {
        QString s, a, b;
        bool include;
        QString expected;
    };
    const Case cases[] = {
        {"uno [dos] tres", "[", "]", false, "dos"},
        {"uno [dos] tres", "[", "]", true, "[dos]"},
        {"uno [dos] tres", "BOF", "EOF", false, "uno [dos] tres"},
        {"uno [dos] tres", "BOF", "]", false, "uno [dos"},
        {"uno [dos] tres", "[", "EOF", false, "dos] tres"},
        {"uno [dos] tres", "[", "EOF", true, "[dos] tres"},
        {"uno [dos] tres", "[", "#", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CopyFromTo(c.s, c.a, c.b, c.include), c.expected) << c.s.toStdString();
}

TEST(ExportRegistry, ADatasetIsRegisteredOnceWithItsFirstTitle) {
    data::ClientDataSet a, b;
    a.setCommandText(QStringLiteral("  SELECT 1  "));
    ExportarConDetalle_Agregar(&a, QStringLiteral("  Empleados "));
    ExportarConDetalle_Agregar(&a, QStringLiteral("Otro"));
    ExportarConDetalle_Agregar(&b, QStringLiteral("Conceptos"));
    TVDatasetToExportList& l = *gExportarConDetalle();
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l.Item(0).Titulo(), QStringLiteral("Empleados"));
    EXPECT_EQ(l.Item(0).SQLInicial(), QStringLiteral("SELECT 1"));
    EXPECT_EQ(
        l.Titulos({QStringLiteral("  "), QStringLiteral(" Todo ")}),
        (QStringList{QStringLiteral("Todo"), QStringLiteral("Empleados"), QStringLiteral("Conceptos")}));
    EXPECT_EQ(l.Titulos({QStringLiteral(" ")}),
              (QStringList{QStringLiteral("Empleados"), QStringLiteral("Conceptos")}));
    ExportarConDetalle_Eliminar(&a);
    EXPECT_EQ(l.IndexOf(&a), -1);
    EXPECT_EQ(l.IndexOf(&b), 0);
    ExportarConDetalle_Eliminar(&b);
}

TEST(RuntimeComponents, FoundByTrimmedNameInAnyCase) {
    TVListComponents l;
    auto* o = new QObject;
    o->setObjectName(QStringLiteral("VLngDefiVeltra"));
    l.Add(o);
    const int bare = l.Add();
    EXPECT_EQ(l.ItemByName(QStringLiteral(" vlngdefiveltra ")), o);
    EXPECT_EQ(l.ItemByName(QStringLiteral("otro")), nullptr);
    EXPECT_TRUE(l.ItemIs<QObject>(QStringLiteral("VLngDefiVeltra")));
    EXPECT_FALSE(l.ItemIs<data::ClientDataSet>(bare));
}

TEST(ExecRemoteFunctionTS, AFailedCallAnswersOneWithTheFunctionsNameAndTheReason) {
    rpc::DCOMConnection c;
    c.setComputerName(QStringLiteral("127.0.0.1:1"));
    c.setServerGUID(QString::fromLatin1(rpc::ServerRegistry::kModuleClassId));
    Variant out(5);
    QString error;
    EXPECT_EQ(ExecRemoteFunctionTS(c, protocol::function::PingServicio, Variant(), out, error), 1);
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("Error al llamar la función remota 'PingServicio'\r\nError: ")))
        << error.toStdString();
    EXPECT_TRUE(out.isEmptyOrNull());
}

}  // namespace
