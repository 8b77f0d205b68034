// A database's refusal of a record reaches the user as a sentence naming the field by its label:
// SQLite's and PostgreSQL's texts for a check, a required value, a repeated key and a missing
// reference; any other message stays as the provider wrote it.
#include "controls/reconcile_error_model.h"
#include "platform/data/field.h"

#include <gtest/gtest.h>

using namespace veltra;

namespace {

// Builds a text field of size 50 whose name and label are the only parts that vary. The label is
// decoded as UTF-8 because labels such as "Número" carry accents, while the name is plain Latin-1.
data::FieldDef campo(const char* name, const char* label) {
    data::FieldDef d;
    d.Name = QLatin1String(name);
    d.DataType = data::FieldType::String;
    d.DisplayLabel = QString::fromUtf8(label);
    d.Size = 50;
    return d;
}

}  // namespace

// The dataset gets its field definitions and nothing else: it is neither created nor opened, since
// the sentence is built from names and labels. The SQLite texts write PRI_ALER and the PostgreSQL
// ones pri_aler, so a field has to be found whatever the case.
TEST(MensajeDeRestriccion, TheEnginesRefusalsNameTheField) {
    data::ClientDataSet notas;
    notas.AddField(campo("FOR_NOTA", "Forma"));
    notas.AddField(campo("RMT_NOTA", "Número"));
    notas.AddField(campo("TEM_NOTA", "Tema Nota"));
    notas.AddField(campo("PRI_ALER", "Prioridad"));
    // With an empty label the sentence falls back on the field's name, which is what the "postgres
    // unique, one column" case expects.
    notas.AddField(campo("COD_USUA", ""));
    struct Case {
        const char* name;
        const char* raw;
        const char* shown;  // empty: not a refusal, the raw text stays
    };
    // A constraint's own name can be the only clue: ck_gn_notas_pri_aler contains pri_aler and
    // leads to "Prioridad", while ck_fechas contains none of the five names and gets the general
    // sentence. gn_notas_pkey names no field either, so there the two labels come from the Key
    // (...) list of the DETAIL line, in its order.
    const Case cases[] = {
        {"sqlite check, column", "CHECK constraint failed: PRI_ALER",
         "El valor del campo \"Prioridad\" no es válido."},
        {"sqlite check, expression", "CHECK constraint failed: PRI_ALER IN ('0', '1', '2')",
         "El valor del campo \"Prioridad\" no es válido."},
        {"sqlite check, named", "CHECK constraint failed: ck_gn_notas_pri_aler",
         "El valor del campo \"Prioridad\" no es válido."},
        {"sqlite not null", "NOT NULL constraint failed: GN_NOTAS.TEM_NOTA",
         "El campo \"Tema Nota\" es obligatorio."},
        {"sqlite unique, two columns", "UNIQUE constraint failed: GN_NOTAS.FOR_NOTA, GN_NOTAS.RMT_NOTA",
         "Ya existe un registro con los mismos valores en los campos \"Forma\", \"Número\"."},
        {"sqlite foreign key", "FOREIGN KEY constraint failed",
         "Un valor del registro no corresponde a ningún dato existente."},
        {"postgres check",
         "new row for relation \"gn_notas\" violates check constraint \"gn_notas_pri_aler_check\"",
         "El valor del campo \"Prioridad\" no es válido."},
        {"postgres not null",
         "null value in column \"tem_nota\" of relation \"gn_notas\" violates not-null constraint",
         "El campo \"Tema Nota\" es obligatorio."},
        {"postgres unique with its detail",
         "duplicate key value violates unique constraint \"gn_notas_pkey\"\nDETAIL:  Key (for_nota, "
         "rmt_nota)=(TFrm, 1) already exists.",
         "Ya existe un registro con los mismos valores en los campos \"Forma\", \"Número\"."},
        {"postgres unique, one column",
         "duplicate key value violates unique constraint \"gn_notas_cod_usua_key\"",
         "Ya existe un registro con el mismo valor en el campo \"COD_USUA\"."},
        {"postgres foreign key",
         "insert or update on table \"gn_notas\" violates foreign key constraint \"gn_notas_cod_usua_fkey\"",
         "Un valor del registro no corresponde a ningún dato existente."},
        {"a check no field explains", "CHECK constraint failed: ck_fechas",
         "Uno de los valores del registro no es válido."},
        {"the provider's own message", "El registro fue modificado por otro usuario", ""},
    };
    // An empty shown compares equal to a null or an empty QString, so the last case accepts either
    // as "not a refusal".
    for (const Case& c : cases)
        EXPECT_EQ(controls::mensajeDeRestriccion(QString::fromUtf8(c.raw), notas), QString::fromUtf8(c.shown))
            << c.name;
}
