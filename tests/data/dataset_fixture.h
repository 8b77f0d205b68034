// Small datasets the data tests share: an employee table with texts, numbers, dates, booleans
// and Nulls, served by an in-process provider.
#pragma once

#include "platform/data/client_dataset.h"
#include "platform/data/local_provider.h"
#include "platform/datetime.h"

#include <QStringList>

namespace veltra::data::test {

inline Packet employeePacket() {
    Packet p;
    p.fields = {
        {"COD_EMPL", FieldType::Integer, 0, true, false},  {"NOM_EMPL", FieldType::String, 30, false, false},
        {"SAL_BASI", FieldType::Float, 0, false, false},   {"FEC_INGR", FieldType::Date, 0, false, false},
        {"ACT_ESTA", FieldType::Boolean, 0, false, false},
    };
    auto d = [](int y, int m, int dd) { return Variant::date(dt::encodeDate(y, m, dd)); };
    p.rows = {
        {3, "Pérez", 1500.5, d(2020, 1, 15), true},
        {1, "Álvarez", 2500.0, d(2019, 6, 1), false},
        {2, "pérez", Variant::null(), d(2021, 3, 10), true},
        {5, Variant::null(), 900.0, Variant::null(), true},
        {4, "Zapata", 1500.5, d(2018, 11, 30), false},
    };
    return p;
}

// A dataset open on the employee table through a local provider named "DtsPEmpl".
struct EmployeeFixture {
    LocalProvider provider;
    ClientDataSet cds;
    EmployeeFixture() {
        provider.setTable("DtsPEmpl", employeePacket()).setKeyFields("DtsPEmpl", "COD_EMPL");
        cds.setName("QryEmpl")
            .setRemoteServer(&provider)
            .setProviderName("DtsPEmpl")
            .setCommandText("SELECT * FROM EMPL");
        cds.Open();
    }
};

// The values of one field in the order the dataset shows them; "<null>" for Null.
inline QStringList column(ClientDataSet& cds, const QString& field) {
    QStringList out;
    const TBookmark keep = cds.GetBookmark();
    for (cds.First(); !cds.Eof(); cds.Next()) {
        Field& f = cds.FieldByName(field);
        out << (f.IsNull() ? QStringLiteral("<null>") : f.AsString());
    }
    if (cds.BookmarkValid(keep)) cds.GotoBookmark(keep);
    return out;
}

}  // namespace veltra::data::test

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE
