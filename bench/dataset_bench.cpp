// Dataset engine figures: rows per second for loading, sorting, filtering and locating in
// 100,000 rows of 30 columns, for encoding and decoding the XML and CBOR packets, and the
// resident size such a dataset adds. Run by hand: bench_dataset_bench [rows].
#include "platform/data/client_dataset.h"
#include "platform/data/packet_cbor.h"
#include "platform/data/packet_xml.h"
#include "platform/datetime.h"

#include <malloc.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

using namespace veltra;
using namespace veltra::data;

namespace {

Packet makePacket(int rows) {
    Packet p;
    for (int i = 0; i < 10; ++i)
        p.fields.push_back({QStringLiteral("TEXTO_%1").arg(i), FieldType::String, 40});
    for (int i = 0; i < 8; ++i) p.fields.push_back({QStringLiteral("ENTERO_%1").arg(i), FieldType::Integer});
    for (int i = 0; i < 6; ++i) p.fields.push_back({QStringLiteral("REAL_%1").arg(i), FieldType::Float});
    for (int i = 0; i < 3; ++i) p.fields.push_back({QStringLiteral("FECHA_%1").arg(i), FieldType::DateTime});
    for (int i = 0; i < 2; ++i) p.fields.push_back({QStringLiteral("SINO_%1").arg(i), FieldType::Boolean});
    p.fields.push_back({QStringLiteral("VALOR"), FieldType::Currency});
    quint32 seed = 12345;
    auto rnd = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };  // the low bits of this generator are poor
    const double base = dt::encodeDate(2024, 1, 1);
    p.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        VariantArray row;
        row.reserve(30);
        for (int i = 0; i < 10; ++i) row.push_back(QStringLiteral("Empleado Núñez %1").arg(rnd() % 100000));
        row[0] = QStringLiteral("E%1").arg(r, 7, 10, QLatin1Char('0'));
        for (int i = 0; i < 8; ++i) row.push_back(int(rnd() % 1000000));
        for (int i = 0; i < 6; ++i) row.push_back(double(rnd() % 10000000) / 100.0);
        for (int i = 0; i < 3; ++i) row.push_back(Variant::date(base + double(rnd() % 3650) + 0.5));
        for (int i = 0; i < 2; ++i) row.push_back(bool(rnd() & 1));
        row.push_back(Variant::currency(double(rnd() % 100000000) / 100.0));
        if (r % 10 == 0) row[3] = Variant::null();
        p.rows.push_back(std::move(row));
    }
    return p;
}

long residentKb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

void report(const char* what, int rows, qint64 ns) {
    const double s = double(ns) / 1e9;
    std::printf("%-34s %9.1f ms %14.0f rows/s\n", what, s * 1000.0, rows / s);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::printf("dataset of %d rows x 30 columns\n", rows);
    QElapsedTimer t;

    malloc_trim(0);
    const long before = residentKb();
    Packet packet = makePacket(rows);
    ClientDataSet cds;
    t.start();
    cds.setData(packet);
    report("load from packet", rows, t.nsecsElapsed());
    packet = Packet();
    malloc_trim(0);
    const long after = residentKb();
    const QByteArray cbor = encodePacket(cds.Data());
    std::printf("%-34s %s %s %s\n", "  first record", qPrintable(cds.Fields(0).AsString()),
                qPrintable(cds.Fields(12).AsString()), qPrintable(cds.Fields(20).AsString()));
    std::printf("%-34s %9.1f MB (%.0f bytes a row; goal under 150 MB)\n", "resident size of the dataset",
                (after - before) / 1024.0, (after - before) * 1024.0 / rows);

    t.restart();
    cds.setIndexFieldNames(QStringLiteral("TEXTO_1;ENTERO_0"));
    report("sort by text;integer", rows, t.nsecsElapsed());
    t.restart();
    cds.setIndexFieldNames(QStringLiteral("REAL_0"));
    report("sort by float", rows, t.nsecsElapsed());
    cds.setIndexFieldNames(QString());

    t.restart();
    cds.setFilter(QStringLiteral("ENTERO_0 > 500000 AND TEXTO_2 <> 'x' OR SINO_0 = TRUE")).setFiltered(true);
    report("filter (3 conditions)", rows, t.nsecsElapsed());
    std::printf("%-34s %9d rows\n", "  rows passing", cds.RecordCount());
    cds.setFiltered(false);

    const int locates = 200;
    t.restart();
    for (int i = 0; i < locates; ++i)
        cds.Locate(QStringLiteral("TEXTO_0"),
                   QStringLiteral("E%1").arg((i * 7919) % rows, 7, 10, QLatin1Char('0')));
    const qint64 locNs = t.nsecsElapsed();
    std::printf("%-34s %9.3f ms each, %14.0f rows scanned/s\n", "locate on text (mean of 200)",
                locNs / 1e6 / locates, double(rows) / 2 * locates / (locNs / 1e9));

    t.restart();
    int walked = 0;
    for (cds.First(); !cds.Eof(); cds.Next()) walked += cds.Fields(12).AsInteger() & 1;
    report("walk with First/Next and a field", rows, t.nsecsElapsed());

    t.restart();
    const Packet data = cds.Data();
    report("Data (records to packet)", rows, t.nsecsElapsed());
    t.restart();
    const QByteArray xml = packetToXmlBytes(data);
    report("XML encode", rows, t.nsecsElapsed());
    t.restart();
    const Packet fromXml = packetFromXmlBytes(xml);
    report("XML decode", rows, t.nsecsElapsed());
    t.restart();
    const QByteArray again = encodePacket(data);
    report("CBOR encode", rows, t.nsecsElapsed());
    t.restart();
    const Packet fromCbor = decodePacket(cbor);
    report("CBOR decode", rows, t.nsecsElapsed());
    std::printf("%-34s %9.1f MB XML, %.1f MB CBOR\n", "packet sizes", xml.size() / 1048576.0,
                again.size() / 1048576.0);
    std::printf("%-34s CBOR/XML decode rows %d/%d, walked %d\n", "check", int(fromCbor.rows.size()),
                int(fromXml.rows.size()), walked);
    return 0;
}
