// The date button and its calendar: a date picked with the keyboard reaches Fecha, the bound
// field and the host's click handler; Escape answers "Unknown" and touches nothing; the calendar
// opens on today's date for an empty or unreadable start; the field is written only when the
// data source edits automatically or the dataset is inserting.
#include "controls/s_data_source.h"
#include "controls/widgets/veltra_date.h"
#include "controls/widgets/vs_fecha.h"
#include "platform/datetime.h"
#include "platform/fmt.h"
#include "widget_test_support.h"

#include <gtest/gtest.h>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>

using namespace veltra;
using namespace veltra::controls;
using veltra::test::whenModal;

namespace {

// The literal dates in these tests are read and compared as dd/mm/yyyy, whatever the machine's own
// settings. Both constructor and destructor write process-wide settings, so the guard must live as
// long as the widgets it serves.
struct FormatGuard {
    fmt::FormatSettings saved = fmt::settings();
    FormatGuard() {
        fmt::FormatSettings s = saved;
        s.shortDateFormat = "dd/mm/yyyy";
        s.dateSeparator = '/';
        fmt::setSettings(s);
    }
    ~FormatGuard() { fmt::setSettings(saved); }
};

// Goes through the same formatting settings as the widgets, so it has to be called while a
// FormatGuard is alive.
QString today() {
    return fmt::dateToStr(dt::today());
}

// Clicks the button; `act` answers the calendar once it is up and reports the date it opened on.
QString clickAndAnswer(TVsFecha& b, std::function<void(TVeltraDate*)> act) {
    // Captured by reference, which holds because mouseClick comes back only after the calendar has
    // closed. The date is read before act runs, since act may move the selection.
    QString openedOn;
    whenModal<TVeltraDate>([&](TVeltraDate* d) {
        openedOn = VsFechaModel::dateText(d->MnthClndrVeltra->selectedDate());
        act(d);
    });
    QTest::mouseClick(&b, Qt::LeftButton);
    return openedOn;
}

// One posted row dated 10/01/2024, with the dataset left browsing. The data source keeps a pointer
// to cds, so cds is declared first and destroyed last.
struct Dates {
    data::ClientDataSet cds;
    SDataSource ds{&cds};
    Dates() {
        cds.GetFieldDefs().Add("FEC_INIC", data::FieldType::Date);
        cds.CreateDataSet();
        cds.Append();
        cds.FieldByName("FEC_INIC").setAsDateTime(dt::encodeDate(2024, 1, 10));
        cds.Post();
    }
};

}  // namespace

TEST(TVsFecha, KeyboardPickReachesFechaAndTheClickHandler) {
    FormatGuard g;
    QWidget host;
    TVsFecha b(&host);
    host.show();
    b.setFecha("15/03/2024");
    QString seen;
    b.OnClick = [&] { seen = b.Fecha(); };
    const QString opened = clickAndAnswer(b, [](TVeltraDate* d) {
        // Right moves one day, from 15 to 16 March, and Down moves one week, to the 23rd.
        veltra::test::keys(d->MnthClndrVeltra, {Qt::Key_Right, Qt::Key_Down});
        veltra::test::screenshot(d, "tveltradate");
        veltra::test::keys(d->MnthClndrVeltra, {Qt::Key_Return});
    });
    EXPECT_EQ(opened, "15/03/2024");
    EXPECT_EQ(b.Fecha(), "23/03/2024");
    EXPECT_EQ(seen, "23/03/2024");
    // The global pointer to the calendar must be null again once the dialog has closed.
    EXPECT_EQ(VeltraDate, nullptr);
}

TEST(TVsFecha, EscapeAnswersUnknownAndTheNextClickOpensOnToday) {
    FormatGuard g;
    QWidget host;
    TVsFecha b(&host);
    host.show();
    int clicks = 0;
    b.OnClick = [&] { ++clicks; };
    // With no date set the calendar opens on today. The "Unknown" left by Escape is then the start
    // text of the second click, which must also open on today, and the close button gives the same
    // answer as Escape.
    EXPECT_EQ(clickAndAnswer(b, [](TVeltraDate* d) { QTest::keyClick(d, Qt::Key_Escape); }), today());
    EXPECT_EQ(b.Fecha(), "Unknown");
    EXPECT_EQ(clicks, 1);  // raised all the same: handlers check for "Unknown"
    EXPECT_EQ(clickAndAnswer(b, [](TVeltraDate* d) { d->BtnCerrar->click(); }), today());
    EXPECT_EQ(b.Fecha(), "Unknown");
}

TEST(TVsFecha, TheAcceptButtonTakesTheSelectedDate) {
    FormatGuard g;
    TVsFecha b;
    // A leap day, accepted without moving the selection, has to come back unchanged.
    b.setFecha("29/02/2024");
    clickAndAnswer(b, [](TVeltraDate* d) { d->BtnAceptar->click(); });
    EXPECT_EQ(b.Fecha(), "29/02/2024");
}

// "31/02/2024" has the right shape but is no real date, so it falls back to today like plain text
// does. The last case shows that a valid date is still honoured.
TEST(VsFechaModel, UnreadableOrMissingStartDatesOpenOnToday) {
    FormatGuard g;
    const QDate now = dt::toQDate(dt::today());
    struct Case {
        const char* text;
        QDate expected;
    } cases[] = {
        {"", now}, {"Unknown", now}, {"31/02/2024", now}, {"mañana", now}, {"05/11/2023", QDate(2023, 11, 5)},
    };
    for (const Case& c : cases) {
        VsFechaModel m;
        m.setFecha(c.text);
        EXPECT_EQ(VsFechaModel::calendarDate(m.startText()), c.expected) << c.text;
    }
}

// The field is written when auto edit is on or the dataset is inserting. A dataset already in edit
// state without auto edit is not enough.
TEST(VsFechaModel, TheFieldIsWrittenOnlyWhenTheDataSourceAllowsIt) {
    FormatGuard g;
    struct Case {
        const char* name;
        bool autoEdit;
        data::TDataSetState state;
        bool written;
    } cases[] = {
        {"auto edit, browsing", true, data::dsBrowse, true},
        {"auto edit, inserting", true, data::dsInsert, true},
        {"no auto edit, browsing", false, data::dsBrowse, false},
        {"no auto edit, editing", false, data::dsEdit, false},
        {"no auto edit, inserting", false, data::dsInsert, true},
    };
    for (const Case& c : cases) {
        // A fresh dataset for each case, because a written date would change the start text of the
        // next one.
        Dates d;
        d.ds.setAutoEdit(c.autoEdit);
        if (c.state == data::dsEdit) d.cds.Edit();
        if (c.state == data::dsInsert) d.cds.Insert();
        VsFechaModel m;
        m.SetDataSource(&d.ds).DarCampo("FEC_INIC");
        // An inserted row has no date yet, so the start is today; otherwise it is the field's own
        // value.
        EXPECT_EQ(m.startText(), c.state == data::dsInsert ? today() : QString("10/01/2024")) << c.name;
        // The function passed to choose takes the place of the calendar: it gets the start text
        // and returns the chosen date. Fecha takes that date even in the cases where the field
        // stays as it was.
        m.choose([](const QString&) { return QStringLiteral("02/04/2024"); });
        EXPECT_EQ(m.Fecha(), "02/04/2024") << c.name;
        EXPECT_EQ(d.cds.FieldByName("FEC_INIC").Text() == "02/04/2024", c.written) << c.name;
        // a cancelled choice never touches the field
        const QString before = d.cds.FieldByName("FEC_INIC").Text();
        m.choose([](const QString&) { return kFechaUnknown; });
        EXPECT_EQ(d.cds.FieldByName("FEC_INIC").Text(), before) << c.name;
    }
}

// The blank format is replaced in the global settings themselves, not just for this model, so the
// guard is needed to restore them afterwards.
TEST(VsFechaModel, ABlankShortDateFormatBecomesDayMonthYear) {
    FormatGuard g;
    fmt::FormatSettings s = fmt::settings();
    s.shortDateFormat = "  ";
    fmt::setSettings(s);
    VsFechaModel m;
    m.setFecha("07/08/2024");
    EXPECT_EQ(m.startText(), "07/08/2024");
    EXPECT_EQ(fmt::settings().shortDateFormat, "dd/MM/yyyy");
}

// Has no expectation; it only saves a picture of the button beside an edit box. The box ends at x
// = 110 and the button starts at 114.
TEST(TVsFecha, Screenshot) {
    QWidget host;
    host.setFixedSize(150, 36);
    auto* e = new QLineEdit(QStringLiteral("15/03/2024"), &host);
    e->setGeometry(6, 6, 104, 24);
    auto* b = new TVsFecha(&host);
    b->move(114, 4);
    host.show();
    veltra::test::screenshot(&host, "tvsfecha");
}
