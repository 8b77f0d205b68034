// Parameter lists at the sizes a large run handles: packing and unpacking a 10,000-parameter
// list and a list whose packed array has 1,000,000 elements, and appending, taking out and
// looking for a special parameter on that array. Prints elements per second and how the cost
// per element of the large list compares with the small one (about 1 when the work grows
// linearly).
#include "process/tmv_parametros.h"
#include "protocol/parameter_tags.h"

#include <QElapsedTimer>
#include <cstdio>
#include <functional>

using namespace veltra;

namespace {

// Seconds per run of f, over enough runs to take at least half a second.
double secondsPerRun(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    int runs = 0;
    do {
        f();
        ++runs;
    } while (t.nsecsElapsed() < 500000000LL);
    return double(t.nsecsElapsed()) / 1e9 / runs;
}

void fill(TmvParametros& l, int n) {
    l.Clear();
    for (int i = 0; i < n; ++i) {
        const QString name = QStringLiteral("Param%1").arg(i);
        switch (i % 3) {
            case 0:
                l.SetParam(name, i);
                break;
            case 1:
                l.SetParam(name, QStringLiteral("valor %1").arg(i));
                break;
            default:
                l.SetParam(name, i * 0.25);
                break;
        }
    }
}

struct Figures {
    double packPerElement, unpackPerElement;
};

Figures measure(int elements) {
    const int params = elements - 3;  // tag, names and the trailing element
    TmvParametros l;
    fill(l, params);
    Variant packed;
    const double pack = secondsPerRun([&] { l.AssignToVarArray(packed); });
    TmvParametros r;
    const double unpack = secondsPerRun([&] { r.AssignFromVarArray(packed); });
    if (r.Count() != params) std::printf("unpacking lost parameters: %d of %d\n", r.Count(), params);
    std::printf("%9d elements: pack %12.0f elements/s   unpack %12.0f elements/s\n", elements,
                elements / pack, elements / unpack);
    return {pack / elements, unpack / elements};
}

}  // namespace

int main() {
    const Figures small = measure(10000 + 3);
    const Figures large = measure(1000000);
    std::printf("cost per element, 1,000,000 against 10,000: pack %.2f   unpack %.2f\n",
                large.packPerElement / small.packPerElement, large.unpackPerElement / small.unpackPerElement);

    TmvParametros l;
    fill(l, 1000000 - 3);
    Variant packed;
    l.AssignToVarArray(packed);
    const double pair = secondsPerRun([&] {
        TmvParametros::IncludeSpecialParam(ParamTag::SessionId, QStringLiteral("15"), packed);
        TmvParametros::ExtractSpecialParam(ParamTag::SessionId, packed);
    });
    std::printf(
        "special parameter appended and taken out again at the end of 1,000,000 elements: %.4f ms a pair\n",
        pair * 1000);
    // a tag that is not there: every element is looked at
    const double scan =
        secondsPerRun([&] { TmvParametros::GetIndexParametro(QStringLiteral("<%AUSENTE%>"), packed); });
    std::printf("looking for an absent special parameter: %12.0f elements/s\n", 1000000 / scan);
    return 0;
}
