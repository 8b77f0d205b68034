// The translation service IVWsZorvi as the application server answers it, from its dictionary
// table GN_DICCI (entries "texto", "campo" and "etiqueta" per language and program):
//   GetEspecificactionByLenguage(LangId, ProgramId): the dictionary document, exit code 0; exit
//     code 2 when the language and program have no entries, 1 for a language that is no number;
//   Translate([lang, program, text...]): each text's translation ("texto", then "etiqueta", then
//     "campo"; a text without one comes back as it was), result 0;
//   Diccionario([lang, program]): one [kind, original, translation] array per entry, result 0;
//   TranslateByAPI: exit code 1, since no external translation engine is used.
// The dictionaries are no secret, so the service asks for no session; it only reads.
// handle() runs on the request threads, each with its own database connection.
#pragma once

#include "platform/soap/soap_dispatcher.h"

#include <QString>
#include <memory>

namespace veltra::server {

class ZorviService {
  public:
    explicit ZorviService(QString databaseUrl);

    soap::Dispatcher::Answer handle(const QByteArray& request, const QString& soapAction) const;
    // The service description with its port at `location`.
    QByteArray wsdl(const QString& location) const;
    // The dictionary document of a language and program ("" when there are no entries).
    QString dictionary(int language, const QString& program) const;

  private:
    QString databaseUrl_;
    std::unique_ptr<soap::Dispatcher> dispatcher_;
};

}  // namespace veltra::server
