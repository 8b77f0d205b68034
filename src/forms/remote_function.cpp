#include "forms/remote_function.h"

#include "platform/error.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/rpc/server_object.h"
#include "protocol/remote_names.h"

#include <exception>

namespace veltra::forms {

QString textoErrorFuncionRemota(const QString& FunctionName, const QString& message) {
    return QStringLiteral("Error al llamar la función remota '") + FunctionName +
           QStringLiteral("'\r\nError: ") + message;
}

namespace {

template <class Call>
int callGeneric(const QString& FunctionName, const Variant& pDataIn, Variant& pDataOut, QString& pStError,
                Call&& call) {
    pDataOut = Variant();
    pStError.clear();
    try {
        VariantArray request{Variant(FunctionName)};
        if (pDataIn.isArray()) request += pDataIn.toArray();
        VariantArray args{Variant(request), Variant()};
        const int result = call().invoke(protocol::method::Generic, args).toInt();
        pDataOut = Variant(VariantArray());
        const VariantArray answer = args[1].isArray() ? args[1].toArray() : VariantArray();
        if (!answer.isEmpty()) {
            pStError = answer[0].isEmptyOrNull() ? QString() : answer[0].toString();
            if (answer.size() > 1) pDataOut = Variant(answer.mid(1));
        }
        return result;
    } catch (const std::exception& e) {
        if (pStError.trimmed().isEmpty()) {
            const auto* err = dynamic_cast<const Error*>(&e);
            pStError =
                textoErrorFuncionRemota(FunctionName, err ? err->message() : QString::fromUtf8(e.what()));
        }
        return 1;
    }
}

}  // namespace

int ExecRemoteFunctionTS(rpc::DCOMConnection& DCOMConn, const QString& FunctionName, const Variant& pDataIn,
                         Variant& pDataOut, QString& pStError) {
    return callGeneric(FunctionName, pDataIn, pDataOut, pStError,
                       [&]() -> rpc::ServerObject& { return DCOMConn.AppServer(); });
}

int ExecRemoteFunctionTS(rpc::ServerObject& server, const QString& FunctionName, const Variant& pDataIn,
                         Variant& pDataOut, QString& pStError) {
    return callGeneric(FunctionName, pDataIn, pDataOut, pStError,
                       [&]() -> rpc::ServerObject& { return server; });
}

int ExecRemoteFunction(rpc::DCOMConnection& DCOMConn, const QString& FunctionName, const Variant& pDataIn,
                       Variant& pDataOut, QString& pStError) {
    return ExecRemoteFunctionTS(DCOMConn, FunctionName, pDataIn, pDataOut, pStError);
}

}  // namespace veltra::forms
