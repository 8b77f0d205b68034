// The field list offered to the dialog: which fields, under which names and type letters, and
// the criteria typed earlier coming back by field name.
#include "qbe/field_offer.h"

#include <gtest/gtest.h>

#include "qstring_printer.h"

using namespace veltra::qbe;
using veltra::data::FieldType;

namespace {

// Sets only what a name, type and label need; the flags for visible, calculated and lookup keep
// their defaults until a test changes them by index. An empty label falls back to the name.
QbeFieldInfo field(const QString& name, FieldType type = FieldType::String,
                   const QString& label = QString()) {
    QbeFieldInfo f;
    f.name = name;
    f.type = type;
    f.displayLabel = label.isEmpty() ? name : label;
    return f;
}

// Reduces the offer to its names in order, so a comparison checks both the selection and the
// sequence.
QStringList names(const QList<TArCampos>& l) {
    QStringList n;
    for (const TArCampos& c : l) n << c.lStNombCampo;
    return n;
}

struct OfferCase {
    // Becomes part of the generated test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    bool refrescar;
    bool auditor;
    QStringList expected;
};

class OfferRules : public ::testing::TestWithParam<OfferCase> {};

TEST_P(OfferRules, OffersOnlyWhatACriterionCanUse) {
    // Nearly every entry stands for one rule. COD_EMPR needs refrescar, the three ACT_ fields need
    // auditor, and the blob and the GUID column stay out under all three settings.
    QList<QbeFieldInfo> fields = {field("COD_EMPR", FieldType::SmallInt),
                                  field("COD_EMPL", FieldType::Float),
                                  field("NOM_EMPL"),
                                  field("FOTO", FieldType::Blob),
                                  field("NOTAS", FieldType::Memo),
                                  field("ADJ_GUID"),
                                  field("ACT_USUA"),
                                  field("ACT_HORA", FieldType::DateTime),
                                  field("ACT_ESTA"),
                                  field("TOTAL", FieldType::Float),
                                  field("NOM_CARG"),
                                  field("OCULTO"),
                                  field("FEC_FINA", FieldType::Date),
                                  field("CAS_CONT")};
    // The indexes refer to positions in the list above: 9 is TOTAL, 10 NOM_CARG, 11 OCULTO and 13
    // CAS_CONT. Inserting a field before them would flag the wrong ones.
    fields[9].calculated = true;
    fields[10].lookup = true;
    fields[11].visible = false;
    fields[13].visible = false;
    // Written in lower case on purpose of the check: FEC_FINA has to be excluded whatever the
    // case.
    QStringList excluir = {"fec_fina"};
    FieldOfferSettings s;
    s.refrescar = GetParam().refrescar;
    s.auditor = GetParam().auditor;
    EXPECT_EQ(names(ActualizarCampos(fields, {}, excluir, s)), GetParam().expected);
    // The exclusion list is changed by the call: a hidden CAS_CONT is added to it. That is why it
    // is a named variable and is built again for each case.
    EXPECT_TRUE(excluir.contains("CAS_CONT"));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, OfferRules,
    ::testing::Values(OfferCase{"Plain", false, false, {"COD_EMPL", "NOM_EMPL", "NOTAS"}},
                      OfferCase{"Refrescar", true, false, {"COD_EMPR", "COD_EMPL", "NOM_EMPL", "NOTAS"}},
                      OfferCase{"Auditor",
                                false,
                                true,
                                {"COD_EMPL", "NOM_EMPL", "NOTAS", "ACT_USUA", "ACT_HORA", "ACT_ESTA"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FieldOffer, VisibleCasContIsTakenOutOfTheExclusions) {
    QStringList excluir = {"CAS_CONT", "X"};
    // The removal takes effect within the same call, so CAS_CONT is already offered here while X
    // stays excluded.
    const auto out = ActualizarCampos({field("CAS_CONT"), field("X")}, {}, excluir, {});
    EXPECT_EQ(names(out), QStringList{"CAS_CONT"});
    EXPECT_EQ(excluir, QStringList{"X"});
    // A CAS_CONT that is absent from the fields is treated like a hidden one and added. The
    // repeated call shows that no duplicate builds up.
    ActualizarCampos({field("Y")}, {}, excluir, {});
    ActualizarCampos({field("Y")}, {}, excluir, {});
    EXPECT_EQ(excluir, (QStringList{"X", "CAS_CONT"}));  // added once
}

TEST(FieldOffer, NamesAndTypeLetters) {
    const QList<QbeFieldInfo> fields = {field("COD_EMPL", FieldType::Float, "Identificación"),
                                        field("NOM_EMPL"),
                                        field("NRO_CONT", FieldType::FixedChar),
                                        field("FEC_INGR", FieldType::DateTime),
                                        field("FEC_NACI", FieldType::Date),
                                        field("NOTAS", FieldType::Memo),
                                        field("NOM_WIDE", FieldType::WideString),
                                        field("HORA", FieldType::Time)};
    QStringList excluir;
    FieldOfferSettings plain;
    QList<TArCampos> out = ActualizarCampos(fields, {}, excluir, plain);
    QStringList letters;
    for (const TArCampos& c : out) letters << c.lStTipoCampo;
    // Letters in field order: the fixed-length text shares S with the plain one, and both date
    // types give D. The wide string and the time have no letter of their own here and come out as
    // I, like the number.
    EXPECT_EQ(letters, (QStringList{"I", "S", "S", "D", "D", "M", "I", "I"}));
    EXPECT_EQ(out[0].lStDescCampo, "Identificación");

    FieldOfferSettings alias;
    alias.exAlias = true;
    alias.tabEmpr = "A";
    // With an alias and no join, the name is qualified with tabEmpr.
    EXPECT_EQ(ActualizarCampos({field("COD_EMPL")}, {}, excluir, alias)[0].lStNombCampo, "A.COD_EMPL");

    FieldOfferSettings join;
    join.exJoin = true;
    join.tabEmpr = "A";
    // In a join the offered names come from this select list, so each keeps its own qualifier or
    // none. COD_EMPR is listed too but drops out, because refrescar is off.
    join.campos = {"A.COD_EMPR", "A.COD_EMPL", "NOM_EMPL", "CG.NOM_CARG"};
    EXPECT_EQ(
        names(ActualizarCampos({field("COD_EMPR"), field("COD_EMPL"), field("NOM_EMPL"), field("NOM_CARG")},
                               {}, excluir, join)),
        (QStringList{"A.COD_EMPL", "NOM_EMPL", "CG.NOM_CARG"}));
}

TEST(FieldOffer, KeptCriteriaComeBackByFieldName) {
    // The order differs from the new fields on purpose: "GERENTE%" moves from position 1 to 3,
    // which only a match by name can achieve. Values are trimmed, so " > 100 " returns as "> 100"
    // and a blank one as empty.
    QList<TArCampos> previous = {{"A.COD_EMPL", "Identificación", "I", " > 100 "},
                                 {"CG.NOM_CARG", "Cargo", "S", "GERENTE%"},
                                 {"NOM_EMPL", "Nombres", "S", "   "},
                                 {"APE_EMPL", "Apellidos", "S", "drop"}};
    FieldOfferSettings join;
    join.exJoin = true;
    join.campos = {"A.COD_EMPL", "NOM_EMPL", "APE_EMPL", "CG.NOM_CARG"};
    QStringList excluir;
    const auto out =
        ActualizarCampos({field("COD_EMPL"), field("NOM_EMPL"), field("APE_EMPL"), field("NOM_CARG")},
                         previous, excluir, join);
    ASSERT_EQ(out.size(), 4);
    EXPECT_EQ(out[0].lStValoCampo, "> 100");
    EXPECT_EQ(out[1].lStValoCampo, "");
    EXPECT_EQ(out[2].lStValoCampo, "drop");
    EXPECT_EQ(out[3].lStValoCampo, "GERENTE%");
}

TEST(FieldOffer, ContractAndEmployeeColumns) {
    // The column is recognised behind a qualifier and in lower case.
    EXPECT_TRUE(TieneCampoNumContrato({{"a.nro_cont", "", "S", ""}}));
    EXPECT_FALSE(TieneCampoNumContrato({{"COD_EMPL", "", "I", ""}}));
    // This check looks for the employee code, not the contract number, as the two calls show.
    EXPECT_TRUE(TieneCamposContratos({{"B.COD_EMPL", "", "I", ""}}));
    EXPECT_FALSE(TieneCamposContratos({{"NRO_CONT", "", "S", ""}}));
}

}  // namespace
