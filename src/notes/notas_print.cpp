// Notas::Imprimir: prints the notes through the notes print library when it is installed;
// the library reads the rows of the form's command text through the callback lent here.
#include "notes/notas.h"
#include "platform/error.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/suite_library.h"

#include <cstring>
#include <nlohmann/json.hpp>

namespace veltra::notes {

namespace {

// Both pointers are borrowed from Imprimir and are good only while its print call runs.
struct PrintContext {
    rpc::DCOMConnection* connection;
    const data::Params* params;
};

// Runs the command text with the form's own parameters and returns the rows as a JSON array of
// objects, every value a string and null an empty one. The buffer comes from malloc and goes back
// through liberar. If the server request raises an Error, the array is still empty and the text is
// "[]".
char* notasJson(void* context, const char* commandText) {
    auto* c = static_cast<PrintContext*>(context);
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    try {
        QList<data::ParamValue> params;
        for (int i = 0; i < c->params->Count(); ++i) params << (*c->params)[i].toParamValue();
        const data::Packet p = c->connection->Provider().getRecords(QStringLiteral("DtsPGnNotas"),
                                                                    QString::fromUtf8(commandText), params);
        for (const VariantArray& r : p.rows) {
            nlohmann::ordered_json row = nlohmann::ordered_json::object();
            // The shorter of the two lengths bounds the loop, so a row with fewer values than
            // fields just lacks the last keys.
            for (int i = 0; i < p.fields.size() && i < r.size(); ++i)
                row[p.fields[i].name.toStdString()] =
                    r[i].isEmptyOrNull() ? std::string() : r[i].toString().toStdString();
            rows.push_back(std::move(row));
        }
    } catch (const Error&) {
    }
    const std::string text = rows.dump();
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    // The extra byte carries the terminating zero. A failed allocation returns null.
    if (out) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

void liberar(char* text) {
    std::free(text);
}

}  // namespace

void Notas::Imprimir() {
    // Cleared first, so that printedFile() is empty after each early return below.
    FArchivoImpreso.clear();
    if (!FServidor) return;
    SuiteLibrary lib(QStringLiteral("VOpNota.dll"));
    if (!lib.load()) return;
    const auto print = lib.resolve<PImprimirNotaFn>("PImprimirNota");
    if (!print) return;
    PrintContext context{FServidor, &QryGnNotas.GetParams()};
    const TVOpNotaServidor servidor{&context, &notasJson, &liberar};
    // The toUtf8() temporaries live until the end of this full statement, so their pointers hold
    // for the whole print call but not after it.
    const char* written =
        print(0, FUsuario.toUtf8().constData(), &servidor, QryGnNotas.CommandText().toUtf8().constData(),
              FAliasName.toUtf8().constData(), FTemaCampo.toUtf8().constData(),
              FNombreCampo.toUtf8().constData(), FNombreForma.toUtf8().constData());
    FArchivoImpreso = written ? QString::fromUtf8(written) : QString();
}

}  // namespace veltra::notes
