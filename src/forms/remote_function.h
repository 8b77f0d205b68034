// A direct call of one of the application server's remote functions through its `Generic`
// method, without a parameter list or a log: the request array holds the function name followed
// by the input elements, the answer's first element is the error text and the rest the output.
// It never raises: every failure becomes result 1 with an error text. It does not use any form,
// so any code may call it.
// Threading: on the thread that owns the connection.
#pragma once

#include "platform/variant.h"

#include <QString>

namespace veltra::rpc {
class DCOMConnection;
class ServerObject;
}  // namespace veltra::rpc

namespace veltra::forms {

int ExecRemoteFunctionTS(rpc::DCOMConnection& DCOMConn, const QString& FunctionName, const Variant& pDataIn,
                         Variant& pDataOut, QString& pStError);
int ExecRemoteFunctionTS(rpc::ServerObject& server, const QString& FunctionName, const Variant& pDataIn,
                         Variant& pDataOut, QString& pStError);
int ExecRemoteFunction(rpc::DCOMConnection& DCOMConn, const QString& FunctionName, const Variant& pDataIn,
                       Variant& pDataOut, QString& pStError);

// "Error al llamar la función remota 'name'\r\nError: message".
QString textoErrorFuncionRemota(const QString& FunctionName, const QString& message);

}  // namespace veltra::forms
