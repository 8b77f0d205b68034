/*
 * Holds an ordered list of named values and packs it into one array for a remote call, or rebuilds
 * it from such an array. The list owns the parameters and fixes their order; a hash from
 * normalized name to parameter serves the lookups and is rebuilt on the first search after it was
 * marked stale. Setting a value updates the parameter found or appends a new one. The special
 * parameter functions are separate from the list: they work on any array, whose elements are
 * strings made of a tag and its text.
 */
#include "process/tmv_parametros.h"

#include "platform/text.h"
#include "process/tmv_utils.h"

namespace veltra {

namespace {

// The typed getters: no conversion for "no value", and any failed conversion gives the default.
template <typename T, typename F>
T convertOr(const Variant& v, T fallback, F convert) {
    if (v.isEmptyOrNull()) return fallback;
    try {
        return convert(v);
    } catch (...) {
        return fallback;
    }
}

// Names are joined by ";" and split back with the quoting of delimited text, so a name that
// holds the delimiter or opens with a quote travels quoted.
QString packedName(const QString& nombre) {
    // A name with a quote further in and no delimiter goes as it is. The name a;b becomes "a;b" in
    // quotes, and inner quotes are doubled so that the split can restore them.
    if (!nombre.contains(QLatin1Char(';')) && !nombre.startsWith(QLatin1Char('"'))) return nombre;
    QString q = nombre;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

}  // namespace

TmvParametro::TmvParametro(QString nombre, Variant valor)
    : FNombre(std::move(nombre)), FValor(std::move(valor)) {}

void TmvParametro::SetNombre(const QString& pNombre) {
    FNombre = pNombre;
    // The list's index is keyed by name, so the list must hear of the change; a parameter outside
    // a list has nobody to tell.
    if (FLista) FLista->renamed();
}

QString TmvParametro::AsString() const {
    return convertOr(FValor, QString(), [](const Variant& v) { return v.toString(); });
}

qint32 TmvParametro::AsInteger() const {
    return convertOr(FValor, qint32(0), [](const Variant& v) { return v.toInt(); });
}

double TmvParametro::AsFloat() const {
    return convertOr(FValor, 0.0, [](const Variant& v) { return v.toDouble(); });
}

bool TmvParametro::AsBoolean() const {
    return convertOr(FValor, false, [](const Variant& v) { return v.toBool(); });
}

dt::TDateTime TmvParametro::AsDate() const {
    return convertOr(FValor, dt::TDateTime(0), [](const Variant& v) { return v.toDateTime(); });
}

dt::TDateTime TmvParametro::AsDateTime() const {
    return convertOr(FValor, dt::TDateTime(0), [](const Variant& v) { return v.toDateTime(); });
}

TmvParametros::TmvParametros(QObject* AOwner) : QObject(AOwner) {}

TmvParametros::~TmvParametros() {
    Clear();
}

QString TmvParametros::matchKey(const QString& nombre) {
    // Every lookup and index entry must use this key: " codigo " and "CODIGO" name the same
    // parameter.
    return text::asciiUpper(text::trim(nombre));
}

void TmvParametros::addToIndex(const QString& key, TmvParametro* p) const {
    // the first parameter with a key wins, as a walk from the start of the list would find
    if (!FIndex.contains(key)) FIndex.insert(key, p);
}

void TmvParametros::rebuildIndex() const {
    FIndex.clear();
    FIndex.reserve(qsizetype(FLista.size()));
    for (const auto& p : FLista) addToIndex(matchKey(p->FNombre), p.get());
    FIndexValid = true;
}

TmvParametro* TmvParametros::ByIndex(int Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    // The list keeps ownership; the pointer is good until the parameter is deleted or the list is
    // cleared.
    return FLista[size_t(Index)].get();
}

TmvParametro* TmvParametros::FgetParametro(const QString& pNombre) const {
    return find(matchKey(pNombre));
}

TmvParametro* TmvParametros::find(const QString& key) const {
    if (!FIndexValid) rebuildIndex();
    return FIndex.value(key, nullptr);
}

// The key must be absent and the index valid, which a find() just before ensures; otherwise the
// insert would hide an earlier parameter with the same key.
TmvParametro* TmvParametros::append(const QString& key, const QString& pNombre, const Variant& pValor) {
    auto p = std::make_unique<TmvParametro>(pNombre, pValor);
    p->FLista = this;
    TmvParametro* raw = p.get();
    FLista.push_back(std::move(p));
    FIndex.insert(key, raw);  // find() just missed it
    return raw;
}

TmvParametro* TmvParametros::GetParametro(const QString& pNombre) {
    const QString key = matchKey(pNombre);
    if (TmvParametro* p = find(key)) return p;
    // Asking for an unknown name adds it with a Null value, so it is counted and packed from then
    // on. FgetParametro looks without adding.
    return append(key, pNombre, Variant::null());
}

TmvParametros& TmvParametros::SetParam(const QString& pNombre, const Variant& pValor) {
    const QString key = matchKey(pNombre);
    if (TmvParametro* p = find(key))
        p->SetValor(pValor);
    else
        append(key, pNombre, pValor);
    return *this;
}

void TmvParametros::DeleteParam(const QString& pNombre) {
    TmvParametro* p = FgetParametro(pNombre);
    if (!p) return;
    for (auto it = FLista.begin(); it != FLista.end(); ++it) {
        // Compared by address, so the parameter the index gave is the one erased even when a
        // rename left two with the same name.
        if (it->get() == p) {
            FLista.erase(it);
            break;
        }
    }
    FLista.shrink_to_fit();
    // Rebuilt rather than just dropping the key, because a later parameter with the same name may
    // now be the first.
    FIndexValid = false;
}

TmvParametros& TmvParametros::Clear() {
    while (!FLista.empty()) FLista.pop_back();
    FIndex.clear();
    // An empty index matches an empty list, so the next search needs no rebuild.
    FIndexValid = true;
    return *this;
}

QString TmvParametros::ToString() const {
    QString out;
    for (const auto& p : FLista) {
        QString value;
        try {
            value = p->FValor.toString();
        } catch (...) {
            // arrays and byte strings have no text form
        }
        out += p->FNombre + QStringLiteral(" = ") + value + QStringLiteral("\r\n");
    }
    return out;
}

TmvParametros& TmvParametros::AssignToVarArray(Variant& pVarArray) {
    if (FLista.empty()) {
        // With no parameters the array carries no tag either, and AssignFromVarArray reads it back
        // as an empty list.
        pVarArray = Variant(VariantArray());
        return *this;
    }
    QString nombres;
    qsizetype total = 0;
    for (const auto& p : FLista) total += p->FNombre.size() + 1;
    // Only a capacity estimate: quoted names may take more, and the string then grows.
    nombres.reserve(total);
    for (size_t i = 0; i < FLista.size(); ++i) {
        if (i) nombres += QLatin1Char(';');
        nombres += packedName(FLista[i]->FNombre);
    }
    // Two extra elements hold the tag and the joined names, and the values follow in list order
    // from element 2.
    VariantArray a(qsizetype(FLista.size()) + 3);
    a[0] = Variant(CgStTagParametros);
    a[1] = Variant(std::move(nombres));
    for (size_t i = 0; i < FLista.size(); ++i) a[qsizetype(i) + 2] = FLista[i]->FValor;
    pVarArray = Variant(std::move(a));
    return *this;
}

TmvParametros& TmvParametros::AssignFromVarArray(const Variant& pVarArray) {
    // a copy first: the array may be the value of one of the parameters about to go
    const Variant packed = pVarArray;
    Clear();
    const int n = mvGetArrayLength(packed);
    if (n == 0) return *this;
    const VariantArray& a = packed.toArray();
    // Without the tag in element 0 this is ordinary data, and the list stays empty.
    if (!a[0].isString() || a[0].toString() != CgStTagParametros) return *this;
    if (n < 2) return *this;
    QString joined;
    try {
        joined = a[1].toString();
    } catch (...) {
        return *this;
    }
    const QStringList nombres = splitDelimitedText(joined, QLatin1Char(';'));
    // Names and values are paired only as far as both go: three names in an array of four elements
    // give two parameters, since two elements are taken by the tag and the names.
    const qsizetype count = qMin(nombres.size(), qsizetype(n) - 2);
    FLista.reserve(size_t(qMax<qsizetype>(count, 0)));
    FIndex.reserve(count);
    // Repeated names merge: the first keeps its position and takes the last value.
    for (qsizetype i = 0; i < count; ++i) SetParam(nombres[i], a[i + 2]);
    return *this;
}

void TmvParametros::IncludeSpecialParam(const QString& pParametro, const QString& pValor,
                                        Variant& pVarArray) {
    // The tag is put in upper case because the search compares case-sensitively with the
    // upper-case tag; the value keeps its case.
    Variant element(text::asciiUpper(pParametro) + pValor);
    if (mvGetArrayLength(pVarArray) > 0)
        pVarArray.array().append(std::move(element));
    else
        pVarArray = Variant(VariantArray{std::move(element)});
}

int TmvParametros::GetIndexParametro(const QString& pParametro, const Variant& pVarArray) {
    const int n = mvGetArrayLength(pVarArray);
    const QString tag = text::asciiUpper(pParametro);
    // An empty tag is refused, as every string contains the empty text and the last string would
    // match.
    if (n == 0 || tag.isEmpty()) return -1;
    const VariantArray& a = pVarArray.toArray();
    // Searched from the end, so of several elements with the tag the one added last is found. The
    // tag may stand anywhere in the string.
    for (int i = n - 1; i >= 0; --i) {
        const Variant& e = a[i];
        if (e.isString() && e.toString().contains(tag, Qt::CaseSensitive)) return i;
    }
    return -1;
}

QString TmvParametros::ExtractSpecialParam(const QString& pParametro, Variant& pVarArray) {
    const int i = GetIndexParametro(pParametro, pVarArray);
    if (i < 0) return QString();
    QString value = pVarArray[i].toString();
    value.remove(text::asciiUpper(pParametro), Qt::CaseSensitive);
    value = text::trim(value);
    // Tells a tag present without text from an absent one, which gives an empty string above.
    if (value.isEmpty()) value = QStringLiteral("NULL");
    // Removing the element moves later ones down by one, so indexes taken before this call no
    // longer hold. Only one element goes per call; another with the same tag stays.
    pVarArray.array().removeAt(i);
    return value;
}

}  // namespace veltra
