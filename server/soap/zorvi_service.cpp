#include "server/soap/zorvi_service.h"

#include "language/ivws_zorvi.h"
#include "platform/data/packet.h"
#include "platform/db/thread_connections.h"
#include "platform/error.h"
#include "platform/soap/soap_wsdl.h"

#include <nlohmann/json.hpp>

namespace veltra::server {

namespace {

using namespace veltra::language;
using data::FieldType;

const char* const kKinds[] = {"texto", "campo", "etiqueta"};

struct Entry {
    QString kind, original, translation;
};

QList<Entry> entries(const QString& url, int language, const QString& program) {
    db::Connection& c = db::threadConnection(url, db::Access::ReadOnly);
    const data::Packet p = c.select(
        QStringLiteral("SELECT TIP_ENTR, ORI_TEXT, TRA_TEXT FROM GN_DICCI\n"
                       "WHERE COD_LANG = :LANG AND UPPER(COD_PROG) = :PROG\nORDER BY TIP_ENTR, NUM_ENTR"),
        {{QStringLiteral("LANG"), FieldType::Integer, Variant(language)},
         {QStringLiteral("PROG"), FieldType::String, Variant(program.trimmed().toUpper())}});
    QList<Entry> out;
    for (const VariantArray& row : p.rows)
        out << Entry{row.value(0).toString().trimmed(), row.value(1).toString(), row.value(2).toString()};
    return out;
}

// The language code of a request ("2", " 2 "); nothing when it is no number.
std::optional<int> languageOf(const Variant& v) {
    bool ok = false;
    const int code = v.isEmptyOrNull() ? 0 : v.toString().trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return code;
}

}  // namespace

ZorviService::ZorviService(QString databaseUrl) : databaseUrl_(std::move(databaseUrl)) {
    registerIVWsZorvi();
    dispatcher_ = std::make_unique<soap::Dispatcher>(ivwsZorviDescription());
    dispatcher_->on<GetEspecificactionByLenguage, GetEspecificactionByLenguageResponse>(
        QStringLiteral("GetEspecificactionByLenguage"), [this](const GetEspecificactionByLenguage& r) {
            TServiceResponse s;
            const std::optional<int> lang = languageOf(Variant(r.LangId.value_or(QString())));
            if (!lang) {
                s.ExitCode = 1;
                s.Especification =
                    QStringLiteral("El idioma \"%1\" no es un código").arg(r.LangId.value_or(QString()));
            } else {
                const QString doc = dictionary(*lang, r.ProgramId.value_or(QString()));
                s.ExitCode = doc.isEmpty() ? 2 : 0;
                s.Especification = doc;
            }
            GetEspecificactionByLenguageResponse answer;
            answer.GetEspecificactionByLenguageResult = s;
            return answer;
        });
    dispatcher_->on<language::Translate, TranslateResponse>(
        QStringLiteral("Translate"), [this](const language::Translate& r) {
            TranslateResponse answer;
            const VariantArray in = r.pDataIN.value_or(VariantArray());
            const std::optional<int> lang = languageOf(in.value(0));
            if (in.size() < 2 || !lang) {
                answer.TranslateResult = 1;
                answer.pStError = QStringLiteral("Se esperan el idioma, el programa y los textos");
                return answer;
            }
            QHash<QString, QString> found[3];
            for (const Entry& e : entries(databaseUrl_, *lang, in.value(1).toString()))
                for (int k = 0; k < 3; ++k)
                    if (e.kind == QLatin1String(kKinds[k]))
                        found[k].insert(e.original.trimmed().toUpper(), e.translation.trimmed());
            VariantArray out;
            for (int i = 2; i < in.size(); ++i) {
                const QString text = in[i].isEmptyOrNull() ? QString() : in[i].toString();
                const QString key = text.trimmed().toUpper();
                QString t = text;
                for (int k : {0, 2, 1})
                    if (found[k].contains(key)) {
                        t = found[k].value(key);
                        break;
                    }
                out << Variant(t);
            }
            answer.TranslateResult = 0;
            answer.pDataOUT = out;
            answer.pStError = QString();
            return answer;
        });
    dispatcher_->on<language::Diccionario, DiccionarioResponse>(
        QStringLiteral("Diccionario"), [this](const language::Diccionario& r) {
            DiccionarioResponse answer;
            const VariantArray in = r.pDataIN.value_or(VariantArray());
            const std::optional<int> lang = languageOf(in.value(0));
            if (in.size() < 2 || !lang) {
                answer.DiccionarioResult = 1;
                answer.pStError = QStringLiteral("Se esperan el idioma y el programa");
                return answer;
            }
            VariantArray out;
            for (const Entry& e : entries(databaseUrl_, *lang, in.value(1).toString()))
                out << Variant(VariantArray{Variant(e.kind), Variant(e.original), Variant(e.translation)});
            answer.DiccionarioResult = 0;
            answer.pDataOUT = out;
            answer.pStError = QString();
            return answer;
        });
    dispatcher_->on<language::TranslateByAPI, TranslateByAPIResponse>(
        QStringLiteral("TranslateByAPI"), [](const language::TranslateByAPI&) {
            TServiceResponse s;
            s.ExitCode = 1;
            s.Especification = QStringLiteral("Este servicio no tiene un motor de traducción");
            TranslateByAPIResponse answer;
            answer.TranslateByAPIResult = s;
            return answer;
        });
}

soap::Dispatcher::Answer ZorviService::handle(const QByteArray& request, const QString& soapAction) const {
    return dispatcher_->handle(request, soapAction);
}

QByteArray ZorviService::wsdl(const QString& location) const {
    return soap::generateWsdl(*ivwsZorviDescription(), location);
}

QString ZorviService::dictionary(int language, const QString& program) const {
    const QList<Entry> all = entries(databaseUrl_, language, program);
    if (all.isEmpty()) return QString();
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    for (const char* kind : kKinds) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const Entry& e : all)
            if (e.kind == QLatin1String(kind))
                list.push_back(
                    {{"original", e.original.toStdString()}, {"traducido", e.translation.toStdString()}});
        if (!list.empty()) doc[kind] = {{"traducciones", list}};
    }
    return QString::fromStdString(doc.dump());
}

}  // namespace veltra::server
