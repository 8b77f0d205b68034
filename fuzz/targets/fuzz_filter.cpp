// A dataset's filter text: compiled against a small dataset of every common field kind and
// evaluated on its rows, or refused with veltra::Error.
#include "platform/data/client_dataset.h"
#include "platform/error.h"

#include <cstdint>

using namespace veltra;

namespace {

// Builds the dataset on the first call and hands back the same object afterwards; it is never
// deleted. Filter state therefore carries over from one input to the next, and the entry point
// below has to reset it.
data::ClientDataSet& dataset() {
    static data::ClientDataSet* ds = [] {
        auto* d = new data::ClientDataSet();
        auto add = [d](const char* name, data::FieldType type, int size = 0) {
            d->GetFieldDefs().Add(QLatin1String(name), type, size);
        };
        add("COD_EMPL", data::FieldType::Float);
        add("NOM_EMPL", data::FieldType::String, 40);
        add("IND_ACTI", data::FieldType::FixedChar, 1);
        add("COD_CCOS", data::FieldType::SmallInt);
        add("FEC_INGR", data::FieldType::DateTime);
        add("ACTIVO", data::FieldType::Boolean);
        d->CreateDataSet();
        // Values follow the order of the add() calls above. The second row has a null name and a
        // null date, so comparisons also meet missing values.
        const QList<VariantArray> rows{
            {Variant(1001.0), Variant(QStringLiteral("Ana María")), Variant(QStringLiteral("A")),
             Variant::smallInt(3), Variant::date(45000.5), Variant(true)},
            {Variant(2002.0), Variant::null(), Variant(QStringLiteral("I")), Variant::smallInt(0),
             Variant::null(), Variant(false)},
        };
        for (const VariantArray& r : rows) d->AppendRecord(r);
        return d;
    }();
    return *ds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    data::ClientDataSet& ds = dataset();
    try {
        // Filtering goes off first because the previous input's filter is still set; the new text
        // is then stored while inactive and applied by the last call.
        ds.setFiltered(false);
        ds.setFilter(text);
        ds.setFiltered(true);
        for (ds.First(); !ds.Eof(); ds.Next()) {
        }
    } catch (const Error&) {
    }
    return 0;
}
