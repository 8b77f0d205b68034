#include "language/tvlng_defi.h"

#include "platform/data/client_dataset.h"
#include "platform/data/field.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace veltra::language {

namespace {

using Dictionary = QHash<QString, TVLanguage>;

// Reads entries such as {"original": "Save", "traducido": " Guardar "} from the member's
// "traducciones" list, here storing "Guardar" under the key of "Save". An entry of another shape
// is skipped without losing the rest, and a repeated key keeps its last translation.
void fill(Dictionary& d, const nlohmann::ordered_json& doc, const char* member) {
    const auto m = doc.find(member);
    if (m == doc.end() || !m->is_object()) return;
    const auto list = m->find("traducciones");
    if (list == m->end() || !list->is_array()) return;
    for (const auto& entry : *list) {
        if (!entry.is_object()) continue;
        const auto o = entry.find("original");
        const auto t = entry.find("traducido");
        if (o == entry.end() || t == entry.end() || !o->is_string() || !t->is_string()) continue;
        const QString key = TVLngDefi::keyOf(QString::fromStdString(o->get<std::string>()));
        if (key.isEmpty()) continue;
        d.insert(key, TVLanguage(QString::fromStdString(t->get<std::string>()).trimmed()));
    }
}

// The pointer leads into the dictionary and holds only while that is unchanged; the passes are
// const, so they can use it freely.
const TVLanguage* lookUp(const Dictionary& d, const QString& text) {
    const auto it = d.constFind(TVLngDefi::keyOf(text));
    return it == d.constEnd() ? nullptr : &it.value();
}

// Each item translated where the dictionary holds it.
void translateItems(const ComponentAccess& a, QObject* c, const Dictionary& d) {
    try {
        const std::optional<QStringList> items = a.items(c);
        if (!items) return;
        QStringList out = *items;
        for (QString& item : out)
            if (const TVLanguage* t = lookUp(d, item)) item = t->TRA_DUCC;
        // Writing only on a difference spares the control a needless reset of its list.
        if (out != *items) a.setItems(c, out);
    } catch (...) {
        // a list that cannot be translated stays as it was
    }
}

}  // namespace

TVLngDefi::TVLngDefi(QObject* owner) : QObject(owner) {}

TVLngDefi::~TVLngDefi() = default;

void TVLngDefi::SetJsonText(const QString& text) {
    FStJsonText = text;
}

TVLngDefi& TVLngDefi::setAccess(const ComponentAccess* access) {
    access_ = access;
    return *this;
}

// Resolved at each pass, so an access installed after construction still counts unless this object
// has its own.
const ComponentAccess& TVLngDefi::access() const {
    return access_ ? *access_ : ComponentAccess::current();
}

bool TVLngDefi::buildDictionaries() {
    if (FBoDiccionarios) return true;
    // The last argument turns parse exceptions off; bad text yields a discarded value. The flag
    // then stays unset, and the next Translate() tries again.
    const nlohmann::ordered_json doc =
        nlohmann::ordered_json::parse(FStJsonText.toStdString(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    fill(FDcTextoPlano, doc, "texto");
    fill(FDcEtiquetas, doc, "etiqueta");
    fill(FDcCampos, doc, "campo");
    FBoDiccionarios = true;
    return true;
}

QString TVLngDefi::TraducirMensaje(const QString& text) const {
    if (FStMensajesDe != FStJsonText) {
        FDcMensajes.clear();
        const nlohmann::ordered_json doc =
            nlohmann::ordered_json::parse(FStJsonText.toStdString(), nullptr, false);
        if (!doc.is_discarded() && doc.is_object()) fill(FDcMensajes, doc, "texto");
        FStMensajesDe = FStJsonText;
    }
    if (FDcMensajes.isEmpty() || text.isEmpty()) return text;
    static const QRegularExpression saltos(QStringLiteral("(\\r\\n|\\r|\\n)"));
    QString out;
    qsizetype desde = 0;
    auto linea = [&](const QString& l) {
        // the blanks around a line are the message's layout, not its words
        if (const TVLanguage* t = lookUp(FDcMensajes, l)) {
            qsizetype i = 0, j = l.size();
            while (i < j && l.at(i).isSpace()) ++i;
            while (j > i && l.at(j - 1).isSpace()) --j;
            return l.left(i) + t->TRA_DUCC + l.mid(j);
        }
        const qsizetype dos = l.indexOf(QLatin1String(": "));
        if (dos <= 0) return l;
        const QString etiqueta = l.left(dos), valor = l.mid(dos + 2);
        if (const TVLanguage* t = lookUp(FDcMensajes, etiqueta + QLatin1Char(':')))
            return t->TRA_DUCC + QLatin1Char(' ') + valor;
        if (const TVLanguage* t = lookUp(FDcMensajes, etiqueta))
            return t->TRA_DUCC + QLatin1String(": ") + valor;
        return l;
    };
    for (auto it = saltos.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += linea(text.mid(desde, m.capturedStart() - desde)) + m.captured();
        desde = m.capturedEnd();
    }
    return out + linea(text.mid(desde));
}

void TVLngDefi::Translate(QObject* aFormOrDataModule) {
    if (!aFormOrDataModule || FStJsonText.trimmed().isEmpty()) return;
    if (!buildDictionaries()) return;
    // The search is recursive but leaves out the root, so the form's own properties are not
    // translated.
    const QObjectList components = aFormOrDataModule->findChildren<QObject*>();
    if (!FDcTextoPlano.isEmpty()) plainTextPass(components);
    if (!FDcCampos.isEmpty()) fieldPass(components);
    if (!FDcEtiquetas.isEmpty()) labelPass(components);
}

void TVLngDefi::plainTextPass(const QObjectList& components) const {
    const ComponentAccess& a = access();
    for (QObject* c : components) {
        if (const auto caption = a.caption(c))
            if (const TVLanguage* t = lookUp(FDcTextoPlano, *caption)) a.setCaption(c, t->TRA_DUCC);
        if (const auto hint = a.hint(c))
            if (const TVLanguage* t = lookUp(FDcTextoPlano, *hint)) a.setHint(c, t->TRA_DUCC);
        translateItems(a, c, FDcTextoPlano);
        if (ReportTexts* r = a.report(c))
            for (int i = 0; i < r->memoCount(); ++i)
                if (const TVLanguage* t = lookUp(FDcTextoPlano, r->memoText(i)))
                    r->setMemoText(i, t->TRA_DUCC);
        if (data::ClientDataSet* ds = a.dataSet(c))
            for (int i = 0; i < ds->FieldCount(); ++i) {
                data::Field& f = ds->Fields(i);
                if (const TVLanguage* t = lookUp(FDcTextoPlano, f.DisplayLabel()))
                    f.setDisplayLabel(t->TRA_DUCC);
            }
    }
}

// Looks fields up by name rather than by display label, so what the plain-text pass wrote does not
// affect the match.
void TVLngDefi::fieldPass(const QObjectList& components) const {
    const ComponentAccess& a = access();
    for (QObject* c : components) {
        data::ClientDataSet* ds = a.dataSet(c);
        if (!ds) continue;
        for (int i = 0; i < ds->FieldCount(); ++i) {
            data::Field& f = ds->Fields(i);
            const TVLanguage* t = lookUp(FDcCampos, f.FieldName());
            if (!t) continue;
            f.setDisplayLabel(t->TRA_DUCC);
            const QString name = keyOf(f.FieldName());
            // Captions the labels whose focus control is bound to a field of this name. Where the
            // access knows no focus controls, only the display label changes.
            for (QObject* label : components) {
                QObject* focus = a.focusControl(label);
                if (focus && keyOf(a.dataField(focus)) == name) a.setCaption(label, t->TRA_DUCC);
            }
        }
    }
}

void TVLngDefi::labelPass(const QObjectList& components) const {
    const ComponentAccess& a = access();
    for (QObject* c : components) {
        const TVLngGdControlItem* item = FControles.activeItemOf(c);
        if (!item) continue;
        if (const TVLanguage* t = lookUp(FDcEtiquetas, item->Etiqueta())) {
            // The test is for having a caption at all, so an empty one is still replaced; the hint
            // serves only components without a caption.
            if (a.caption(c))
                a.setCaption(c, t->TRA_DUCC);
            else if (a.hint(c))
                a.setHint(c, t->TRA_DUCC);
        }
        const QStringList originals = item->Strings();
        if (originals.join(QString()).trimmed().isEmpty()) continue;
        try {
            const std::optional<QStringList> items = a.items(c);
            if (!items) continue;
            QStringList out = *items;
            // Matches by position using the registered originals, because the current items may
            // already be translated. With originals "Yes", "No" and three items, the first two are
            // looked up and the third stays.
            for (int i = 0; i < out.size() && i < originals.size(); ++i)
                if (const TVLanguage* t = lookUp(FDcEtiquetas, originals[i])) out[i] = t->TRA_DUCC;
            if (out != *items) a.setItems(c, out);
        } catch (...) {
            // as in the plain-text pass
        }
    }
}

}  // namespace veltra::language
