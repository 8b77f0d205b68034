// The dialog model: what it shows when it opens, what it reads back on accept or cancel, the
// closing checks, the editing aids, and the saved queries on disk.
#include "platform/error.h"
#include "platform/fmt.h"
#include "platform/platformtest.h"
#include "platform/sys.h"
#include "platform/ui/scripted_dialogs.h"
#include "qbe/operator_codes.h"
#include "qbe/qbe_dialog_model.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include "qstring_printer.h"

using namespace veltra;
using namespace veltra::qbe;

namespace {

// Most tests follow one path: fill campos_ and filters_, call open() with a lambda that plays the
// user, then check sql, campos_ and filters_ after it returns. The lambda runs while the dialog is
// open and its result closes it, true as accepted and false as cancelled. The test framework
// builds a new fixture object for each test, so edits to the lists do not leak from one test to
// another, but within a test they carry over from one opening to the next.
class DialogModel : public ::testing::Test {
  protected:
    // The order matters, because the tests address rows by position: 0 is the numeric code, 1 a
    // text, 2 the date and 3 the memo. The four values are name, description, type letter and kept
    // criterion. Two names carry the "A." qualifier and two do not, so that both forms reach the
    // clause builder.
    void SetUp() override {
        campos_ = {{"A.COD_EMPL", "Identificación", "I", ""},
                   {"NOM_EMPL", "Nombres", "S", ""},
                   {"A.FEC_INGR", "Fecha Ingreso", "D", ""},
                   {"NOTAS", "Notas", "M", ""}};
    }
    // Opens the dialog with the component's usual arguments; `user` plays the user.
    bool open(QbeDialogModel& m, QString& sql, std::function<bool(QbeDialogModel&)> user,
              bool restringe = false, bool permite = false, const QString& tabla = "A", qint16 where = 0) {
        // The presenter has to be in place before the next call, which runs it. The model holds on
        // to it, so a model opened twice gets a new one here and does not replay the earlier
        // lambda.
        m.setPresenter(std::move(user));
        // The count is taken from the list, so a test that removes a field passes 3 instead of 4.
        // filters_, campos_ and sql are handed over to be updated in place, which is how the tests
        // see the outcome.
        return m.FboGn_LlamarQBE(false, false, permite, tabla, filters_, campos_, qint16(campos_.size()),
                                 where, sql, restringe, false, "dd/mm/yyyy");
    }

    // A member, so the formats are fixed before the test body starts. The expected masks and dates
    // below depend on them, and one test changes the global short date format itself. Starting
    // from a copy of the current settings leaves the other formats as they were.
    test::ScopedSettings settings_{[] {
        fmt::FormatSettings s = fmt::settings();
        s.shortDateFormat = "dd/mm/yyyy";
        s.dateSeparator = '/';
        s.decimalSeparator = '.';
        return s;
    }()};
    QList<TArCampos> campos_;
    QbeFilters filters_;
};

TEST_F(DialogModel, OpeningShowsTheFieldsAndThePlaceholder) {
    QbeDialogModel m("TFrmOpen");
    // Set before opening, since the rows are filled from the list at that moment. The date row has
    // no kept criterion and therefore shows the format mask in its place.
    campos_[1].lStValoCampo = "JUAN%";
    QString sql;
    open(m, sql, [](QbeDialogModel& d) {
        EXPECT_EQ(d.rows().size(), 4);
        EXPECT_EQ(d.rows()[1].expresion, "JUAN%");
        EXPECT_EQ(d.rows()[2].expresion, "dd/mm/yyyy");
        EXPECT_EQ(d.rows()[0].descripcion, "Identificación");
        EXPECT_EQ(d.rows()[0].campo, "A.COD_EMPL");
        EXPECT_EQ(d.gStTabla, "A.");
        EXPECT_TRUE(d.sortList().isEmpty());
        return false;
    });
}

TEST_F(DialogModel, CallersDateFormatBecomesTheShortDateFormat) {
    QbeDialogModel m("TFrmDate");
    QString sql;
    m.setPresenter([](QbeDialogModel& d) {
        EXPECT_EQ(d.rows()[2].expresion, "yyyy-mm-dd");
        EXPECT_TRUE(d.gBoPregTodo);
        return false;
    });
    // Called directly because open() fixes the format at dd/mm/yyyy. The new format reaches the
    // global settings and stays there after the dialog closes, even though the presenter cancels.
    m.FboGn_LlamarQBE(false, false, false, "A", filters_, campos_, 4, 0, sql, false, false, "yyyy-mm-dd");
    EXPECT_EQ(fmt::settings().shortDateFormat, "yyyy-mm-dd");
    m.setPresenter([](QbeDialogModel&) { return false; });
    m.FboGn_LlamarQBE(false, false, false, "A", filters_, campos_, 4, 0, sql, false, false, "  ");
    EXPECT_EQ(fmt::settings().shortDateFormat, "yyyy-mm-dd");  // a blank format changes nothing
}

TEST_F(DialogModel, AcceptWritesClauseAndKeptCriteria) {
    QbeDialogModel m("TFrmAccept");
    // The incoming text is kept and the clause is added behind it. The 1 passed as the last
    // argument of open() makes the clause begin with "where".
    QString sql = "prefix";
    const bool ok = open(
        m, sql,
        [](QbeDialogModel& d) {
            d.rows()[0].expresion = "> 100";
            d.rows()[1].expresion = "drop table";
            d.rows()[3].expresion = "%urgente%";
            // Ordenar works on the current row and the direction chosen so far, so both must be
            // set first. Row 1 with descending gives "A.NOM_EMPL DESC".
            d.setCurrentRow(1);
            d.setDescending(true);
            d.Ordenar();
            return true;
        },
        false, false, "A", 1);
    EXPECT_TRUE(ok);
    // A statement word in a text is a text: compared, bound, never pasted.
    EXPECT_EQ(
        sql,
        "prefix where  (A.COD_EMPL > :QBE1) and (UPPER(A.NOM_EMPL) like UPPER(:QBE2)) and (A.NOTAS like "
        ":QBE3) order by A.NOM_EMPL DESC");
    ASSERT_EQ(m.clauseParams().size(), 3);
    // The operator of "> 100" goes into the clause and only the number is bound.
    EXPECT_EQ(m.clauseParams()[0].value.toInt64(), 100);
    EXPECT_EQ(m.clauseParams()[1].value.toString(), "drop table");
    EXPECT_EQ(m.clauseParams()[2].value.toString(), "%urgente%");
    // The criteria go back as typed, operator included, so the next opening can show them again.
    // The untouched date row hands back its mask, not an empty text.
    EXPECT_EQ(campos_[0].lStValoCampo, "> 100");
    EXPECT_EQ(campos_[1].lStValoCampo, "drop table");
    EXPECT_EQ(campos_[2].lStValoCampo, "dd/mm/yyyy");
}

TEST_F(DialogModel, TableWithCommaOrWithoutEmployeeCodeGivesNoPrefix) {
    QbeDialogModel m("TFrmPrefix");
    QString sql;
    open(
        m, sql,
        [](QbeDialogModel& d) {
            EXPECT_EQ(d.gStTabla, "");
            return false;
        },
        false, false, "A,B");
    // The table is a plain "A" again here, so the empty prefix can only come from the missing
    // field.
    campos_.removeAt(0);  // no COD_EMPL left
    open(m, sql, [](QbeDialogModel& d) {
        EXPECT_EQ(d.gStTabla, "");
        return false;
    });
}

TEST_F(DialogModel, CancelChangesNothing) {
    QbeDialogModel m("TFrmCancel");
    filters_.filtroAdicionalContr = true;
    filters_.contrato[1] = "100";
    filters_.valorIndicador = "A";
    // A copy of the whole structure, taken after the setup, so the comparison below catches a
    // change in any member it compares and not just in the ones edited.
    const QbeFilters before = filters_;
    QString sql;
    // The edits touch a criterion, an indicator and a contract cell, one for each place the dialog
    // could write back to. The last argument opens the dialog with its filter page.
    EXPECT_FALSE(open(
        m, sql,
        [](QbeDialogModel& d) {
            d.rows()[0].expresion = "5";
            d.setIndicatorChecked(2, true);
            d.contratoCells()[1] = "200";
            return false;
        },
        false, true));
    EXPECT_TRUE(sql.isEmpty());
    EXPECT_EQ(filters_, before);
    EXPECT_EQ(campos_[0].lStValoCampo, "");
}

TEST_F(DialogModel, FilterPageReadBack) {
    QbeDialogModel m("TFrmFilters");
    filters_.filtroAdicionalContr = true;
    filters_.contrato[1] = "100";
    filters_.filtroAdicionalEmple = false;
    // Text left in a group that is switched off. It must neither appear in the dialog nor survive
    // an accept, hence the two checks for an empty cell.
    filters_.empleado[0] = "stale";
    filters_.valorIndicador = "PA";
    QString sql;
    open(
        m, sql,
        [](QbeDialogModel& d) {
            EXPECT_TRUE(d.indicatorChecked(0));
            EXPECT_FALSE(d.indicatorChecked(1));
            EXPECT_TRUE(d.indicatorChecked(2));
            EXPECT_TRUE(d.filtroContr());
            EXPECT_EQ(d.contratoCells()[1], "100");
            EXPECT_EQ(d.empleadoCells()[0], "");  // an inactive group shows nothing
            // With the filter page allowed the prefix is the bare table name, without the dot that
            // the first test expects.
            EXPECT_EQ(d.gStTabla, "A");
            EXPECT_TRUE(d.layout().consultasVisible);
            EXPECT_TRUE(d.layout().contratosVisible);
            EXPECT_FALSE(d.layout().wide);
            d.setIndicatorChecked(4, true);
            d.setFiltroEmple(true);  // ticked, but nothing typed: switched off again
            d.contratoCells()[0] = "GER%";
            return true;
        },
        false, true);
    // "PA" ticked boxes 0 and 2, and box 4 adds B. The letters come back as "APB", so the order of
    // the incoming string is not preserved and callers cannot rely on it.
    EXPECT_EQ(filters_.valorIndicador, "APB");
    EXPECT_TRUE(filters_.filtroAdicionalContr);
    EXPECT_FALSE(filters_.filtroAdicionalEmple);
    EXPECT_EQ(filters_.contrato[0], "GER%");
    // Cell 1 was not edited and still has to come back, next to the newly typed cell 0.
    EXPECT_EQ(filters_.contrato[1], "100");
    EXPECT_EQ(filters_.empleado[0], "");
}

TEST_F(DialogModel, LayoutFollowsTheJoinedTables) {
    QString sql;
    // One model serves three openings with different flags, so the layout has to be worked out
    // again on each call and not kept from the last one.
    QbeDialogModel m("TFrmLayout");
    m.setPresenter([](QbeDialogModel& d) {
        EXPECT_TRUE(d.layout().consultasVisible);
        EXPECT_FALSE(d.layout().contratosVisible);
        EXPECT_FALSE(d.layout().indicadorVisible);
        EXPECT_TRUE(d.layout().wide);
        EXPECT_EQ(d.layout().width, 578);
        EXPECT_EQ(d.layout().expressionColumnWidth, 400);
        return false;
    });
    // The calls bypass open() because it fixes the first two flags at false. Between this call and
    // the next only the second flag differs: true hides the contract group, false brings it back.
    // The third flag decides whether the saved queries are visible.
    m.FboGn_LlamarQBE(true, true, true, "A", filters_, campos_, 4, 0, sql, false, false, "dd/mm/yyyy");
    m.setPresenter([](QbeDialogModel& d) {
        EXPECT_TRUE(d.layout().contratosVisible);
        EXPECT_FALSE(d.layout().biodataVisible);
        EXPECT_EQ(d.layout().left, 167);
        return false;
    });
    m.FboGn_LlamarQBE(true, false, true, "A", filters_, campos_, 4, 0, sql, false, false, "dd/mm/yyyy");
    m.setPresenter([](QbeDialogModel& d) {
        EXPECT_FALSE(d.layout().consultasVisible);
        return false;
    });
    m.FboGn_LlamarQBE(false, false, false, "A", filters_, campos_, 4, 0, sql, false, false, "dd/mm/yyyy");
}

TEST_F(DialogModel, ClosingChecks) {
    // One recorder serves all the scenarios. It is cleared between them so that the counts and
    // requests()[0] refer to the current scenario only.
    ui::ScriptedDialogs dialogs;
    QbeDialogModel m("TFrmClose");
    QString sql;
    // Restricted: refused, with the message, and the dialog stays.
    open(
        m, sql,
        [&](QbeDialogModel& d) {
            // The date row shows its mask at this point, so a mask does not count as a criterion
            // under the restriction.
            EXPECT_FALSE(d.accept(dialogs));
            d.rows()[1].expresion = "ANA";
            EXPECT_TRUE(d.accept(dialogs));
            return true;
        },
        true);
    ASSERT_EQ(dialogs.requests().size(), 1);
    EXPECT_EQ(dialogs.requests()[0].text, "Query Restringido a Filtrar Siempre");
    EXPECT_EQ(dialogs.requests()[0].type, ui::mtWarning);

    // A criterion the grammar refuses: its message names the cell, and the dialog stays, also
    // with restriction and ask-all off.
    dialogs.clear();
    open(m, sql, [&](QbeDialogModel& d) {
        d.rows()[0].expresion = "= 16483109) OR (1=1";
        // closeCheck only reports the state. The single request counted below comes from accept,
        // and passing true to accept does not get round the grammar.
        EXPECT_EQ(d.closeCheck(), CloseCheck::Invalid);
        EXPECT_FALSE(d.accept(dialogs, true));
        d.rows()[0].expresion = "= 16483109";
        EXPECT_TRUE(d.accept(dialogs));
        return true;
    });
    ASSERT_EQ(dialogs.requests().size(), 1);
    EXPECT_EQ(dialogs.requests()[0].text,
              QString::fromUtf8("El criterio \"= 16483109) OR (1=1\" del campo \"") +
                  campos_[0].lStDescCampo + QString::fromUtf8("\" no es válido"));
    EXPECT_EQ(dialogs.requests()[0].type, ui::mtError);
    // The filter page's cells are read by the same grammar.
    dialogs.clear();
    open(
        m, sql,
        [&](QbeDialogModel& d) {
            // The group is switched on before the cell is filled, as a user would do it. The
            // message then names the cell by its label on the filter page, not by a column name.
            d.setFiltroContr(true);
            d.contratoCells()[1] = "100) OR (1=1";
            EXPECT_FALSE(d.accept(dialogs));
            d.contratoCells()[1] = "100";
            EXPECT_TRUE(d.accept(dialogs));
            return true;
        },
        false, true);
    ASSERT_EQ(dialogs.requests().size(), 1);
    EXPECT_EQ(dialogs.requests()[0].text,
              QString::fromUtf8("El criterio \"100) OR (1=1\" del campo \"Centro de Costo\" no es válido"));
    // The scenarios above ended in an accept, so "= 16483109", "ANA" and the contract filter were
    // written back. Left in place, they would count as a selection and the question below would
    // not be asked.
    campos_[0].lStValoCampo.clear();
    filters_ = {};

    // Ask-all: No keeps the dialog, Yes closes it.
    dialogs.clear();
    campos_[1].lStValoCampo.clear();
    // The answers are used up in order: the first accept gets No and returns false, the second
    // gets Yes and returns true.
    dialogs.answer(ui::mrNo).answer(ui::mrYes);
    open(m, sql, [&](QbeDialogModel& d) {
        EXPECT_FALSE(d.accept(dialogs));
        EXPECT_TRUE(d.accept(dialogs, true));
        return true;
    });
    ASSERT_EQ(dialogs.requests().size(), 2);
    EXPECT_EQ(dialogs.requests()[0].text, "Consulta Todos los Registros ?");
    EXPECT_EQ(dialogs.requests()[0].type, ui::mtConfirmation);
    EXPECT_EQ(dialogs.requests()[0].buttons, ui::mbYes | ui::mbNo);

    // A ticked indicator is a selection: "Aceptar" asks nothing; the Enter key skips that step.
    dialogs.clear();
    open(
        m, sql,
        [&](QbeDialogModel& d) {
            d.setIndicatorChecked(0, true);
            // closeCheck still answers AskAll with the box ticked, so it is accept that takes the
            // indicator into account. No answer is scripted, because no question may appear.
            EXPECT_EQ(d.closeCheck(), CloseCheck::AskAll);
            EXPECT_TRUE(d.accept(dialogs));
            return true;
        },
        false, true);
    EXPECT_TRUE(dialogs.requests().isEmpty());
}

TEST_F(DialogModel, EditingAids) {
    QbeDialogModel m("TFrmAids");
    QString sql;
    // The steps share one opening and build on each other: a row's text, the current row and the
    // date format carry over to the checks that follow, so moving a step changes later results.
    open(m, sql, [](QbeDialogModel& d) {
        // The match is on the description "Fecha Ingreso", ignoring case, since the name
        // A.FEC_INGR does not contain the text. A hit also moves the current row; a miss returns
        // -1.
        EXPECT_EQ(d.UbicarCampoGrid("INGRESO"), 2);
        EXPECT_EQ(d.currentRow(), 2);
        EXPECT_EQ(d.UbicarCampoGrid("zzz"), -1);
        d.setCurrentRow(0);
        // Acts on the current row, which the search had left at 2, and replaces its text: the
        // second choice leaves ">= " with nothing of the "IN ( ) " before it.
        d.setOperatorFromCombo(8);
        EXPECT_EQ(d.rows()[0].expresion, "IN ( ) ");
        d.setOperatorFromCombo(3);
        EXPECT_EQ(d.rows()[0].expresion, ">= ");
        // Adds to the text instead of replacing it. ">= " followed by " and " gives the two spaces
        // expected below.
        d.appendOperator(QbeDialogModel::Grid::Criterios, 0, 13);
        EXPECT_EQ(d.rows()[0].expresion, ">=  and ");
        d.appendOperator(QbeDialogModel::Grid::Contratos, 4, 12);
        EXPECT_EQ(d.contratoCells()[4], "EXPR( )");
        d.appendCampo(1);
        EXPECT_EQ(d.rows()[1].expresion, "NOM_EMPL");

        // Dates: read in the session format, written in the chosen one.
        d.setFormatoFechaMenu("yyyy-mm-&dd");
        // The ampersand is the menu's shortcut mark and is dropped from the format.
        EXPECT_EQ(d.FormatoFechaQBE(), "yyyy-mm-dd");
        // The row holds only its mask, so the date replaces it without quotes. After an operator
        // the date is quoted: " >= " and 01/02/2024 become ">= '2024-02-01'", with the outer
        // blanks gone.
        d.insertarFecha(2, "31/01/2024");
        EXPECT_EQ(d.rows()[2].expresion, "2024-01-31");
        d.rows()[2].expresion = " >= ";
        d.insertarFecha(2, "01/02/2024");
        EXPECT_EQ(d.rows()[2].expresion, ">= '2024-02-01'");
        // A text that is no date leaves the row as it was.
        d.insertarFecha(2, "Unknown");
        EXPECT_EQ(d.rows()[2].expresion, ">= '2024-02-01'");

        EXPECT_EQ(d.hintAt(QbeDialogModel::Grid::Contratos, 5, 0), "Clase de Nómina");
        EXPECT_EQ(d.hintAt(QbeDialogModel::Grid::Criterios, 1, 1),
                  "Indique aquí las condiciones o filtros para realizar la consulta");

        // Gives the clearing below something to undo on both pages.
        d.setIndicatorChecked(1, true);
        d.setFiltroContr(true);
        d.contratoCells()[0] = "X";
        d.LimpiarConsulta();
        EXPECT_EQ(d.rows()[0].expresion, "");
        // Clearing puts back the session's mask, not the yyyy-mm-dd chosen from the menu.
        EXPECT_EQ(d.rows()[2].expresion, "dd/mm/yyyy");
        EXPECT_FALSE(d.indicatorChecked(1));
        EXPECT_FALSE(d.filtroContr());
        EXPECT_EQ(d.contratoCells()[0], "");
        return false;
    });
    EXPECT_EQ(qbeOperator(0).displayText().trimmed().left(3), "x=y");
}

// Yields an empty text when the file cannot be opened, so a missing file shows up as failed
// content checks.
QString readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

TEST_F(DialogModel, SavedQueriesCreateShowRenameDelete) {
    QbeDialogModel m("TFrmSaved");
    const QString folder = m.consultas().folder();
    EXPECT_EQ(folder, sys::nativePath("C:\\Veltra\\Consultas\\TFrmSaved"));
    // A precondition: files left from another run would alter the listing and the numbers expected
    // below. The folder appears only when the first query is saved.
    EXPECT_FALSE(QDir(folder).exists());

    QString sql;
    open(m, sql, [&](QbeDialogModel& d) {
        EXPECT_TRUE(d.consultas().items().isEmpty());
        // The file keeps one criterion per line as name=value, so the line breaks and blanks
        // inside collapse to one space and the outer ones are trimmed.
        d.rows()[1].expresion = "  JUAN\r\n\r\nPEREZ  ";
        d.rows()[0].expresion = "> 5";
        d.setCurrentRow(0);
        d.Ordenar();
        // Saving does not depend on how the dialog closes: the presenter cancels, yet the file is
        // there afterwards.
        EXPECT_EQ(d.nuevaConsulta(), "SQL001");
        return false;
    });
    EXPECT_TRUE(QDir(folder).exists());
    const QString file = readFile(folder + "/SQL001.vqb");
    EXPECT_TRUE(file.contains("NOM_EMPL=JUAN PEREZ")) << file.toStdString();
    EXPECT_TRUE(file.contains("A.FEC_INGR=dd/mm/yyyy"));
    EXPECT_TRUE(file.contains("[ORDER]"));
    EXPECT_TRUE(file.contains("0=A.COD_EMPL - ASC"));

    // A hand-made query with a mask of another date format and a missing key.
    QFile hand(folder + "/Mias.vqb");
    ASSERT_TRUE(hand.open(QIODevice::WriteOnly));
    hand.write(
        "[SQL]\r\nA.FEC_INGR=mm/dd/yyyy\r\nNOTAS=%x%\r\n[ORDER]\r\n0=NOTAS - DESC\r\n1=NOM_EMPL - ASC\r\n");
    // Closed before the next opening so that the text is on disk when the folder is read.
    hand.close();

    open(m, sql, [&](QbeDialogModel& d) {
        // Guards the indexed access below. An ASSERT macro cannot be used here, because it returns
        // void from a lambda that returns bool.
        if (d.consultas().items().size() != 2) {
            ADD_FAILURE() << "listed " << d.consultas().items().size();
            return false;
        }
        EXPECT_EQ(d.consultas().items()[0].caption, "Mias");
        EXPECT_EQ(d.consultas().items()[1].caption, "SQL001");
        d.siguienteConsulta();  // nothing focused: the first is shown
        EXPECT_EQ(d.consultas().focused(), 0);
        // Icon 1 marks the query being shown. It returns to 0 once the next one takes the focus.
        EXPECT_EQ(d.consultas().items()[0].icon, 1);
        EXPECT_EQ(d.rows()[0].expresion, "");
        EXPECT_EQ(d.rows()[2].expresion, "dd/mm/yyyy");  // the other mask gives way to the current one
        EXPECT_EQ(d.rows()[3].expresion, "%x%");
        // The sort entries follow the numbering in the file, not the order of the rows. Showing
        // another query replaces the list, as the check after the next step confirms.
        EXPECT_EQ(d.sortList().entries(), (QStringList{"NOTAS - DESC", "NOM_EMPL - ASC"}));
        d.siguienteConsulta();
        EXPECT_EQ(d.consultas().focused(), 1);
        EXPECT_EQ(d.consultas().items()[0].icon, 0);
        EXPECT_EQ(d.rows()[1].expresion, "JUAN PEREZ");
        EXPECT_EQ(d.rows()[0].expresion, "> 5");
        EXPECT_EQ(d.sortList().entries(), QStringList{"A.COD_EMPL - ASC"});
        d.siguienteConsulta();  // beyond the last: nothing happens
        EXPECT_EQ(d.consultas().focused(), 1);
        d.anteriorConsulta();
        EXPECT_EQ(d.consultas().focused(), 0);

        // Two new queries after the two listed: SQL003 and SQL004.
        EXPECT_EQ(d.nuevaConsulta(), "SQL003");
        EXPECT_EQ(d.nuevaConsulta(), "SQL004");
        EXPECT_EQ(d.consultas().FConsultas, 4);

        // The new name is trimmed before it becomes a file name, and the list entry follows the
        // file.
        d.renombrarConsulta("SQL003", "  Gerentes ");
        EXPECT_TRUE(QFile::exists(folder + "/Gerentes.vqb"));
        EXPECT_FALSE(QFile::exists(folder + "/SQL003.vqb"));
        EXPECT_GE(d.consultas().indexOf("Gerentes"), 0);
        try {
            d.renombrarConsulta("SQL004", "SQL001");  // taken: the file keeps its name
            ADD_FAILURE() << "rename over an existing query";
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith("Error de E/S")) << e.what();
        }
        // A name that would lead out of the folder is refused with an exception, and the file
        // stays under its old name.
        EXPECT_THROW(d.renombrarConsulta("SQL004", "../fuera"), Error);
        EXPECT_TRUE(QFile::exists(folder + "/SQL004.vqb"));

        EXPECT_TRUE(d.BorraConsulta("SQL001"));
        EXPECT_FALSE(QFile::exists(folder + "/SQL001.vqb"));
        EXPECT_EQ(d.consultas().FConsultas, 3);
        EXPECT_LT(d.consultas().indexOf("SQL001"), 0);
        // Deleting an unknown query reports false and leaves the count alone, so it drops from 4
        // to 3 only once.
        EXPECT_FALSE(d.BorraConsulta("SQL001"));
        EXPECT_EQ(d.consultas().FConsultas, 3);

        // The count now names a query that exists: the next free number is used instead.
        EXPECT_EQ(d.nuevaConsulta(), "SQL005");
        return false;
    });
}

}  // namespace
