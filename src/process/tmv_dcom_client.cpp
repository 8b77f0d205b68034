#include "process/tmv_dcom_client.h"

#include "diagnostics/tmv_dev_log.h"
#include "platform/error.h"
#include "platform/rpc/dcom_connection.h"
#include "platform/text.h"
#include "process/tmv_parametros.h"
#include "protocol/parameter_tags.h"
#include "protocol/remote_names.h"

namespace veltra::process {

namespace {

Variant emptyArray() {
    return Variant(VariantArray());
}

}  // namespace

// ---- TmvDCOM ----------------------------------------------------------------------------------

TmvDCOM::TmvDCOM()
    : vDataIn(emptyArray()),
      vDataOut(emptyArray()),
      FmvParams(std::make_unique<TmvParametros>()),
      FmvLog(std::make_unique<diagnostics::TmvDevLog>()) {}

TmvDCOM::~TmvDCOM() = default;

void TmvDCOM::Inicializar() {
    vDataIn = emptyArray();
    vDataOut = emptyArray();
    FStError.clear();
    FJSONParams.clear();
    FmvParams->Clear();
}

Variant TmvDCOM::getDataIn(int pIndex, const Variant& pDefault) const {
    return getData(vDataIn, pIndex, pDefault);
}

Variant TmvDCOM::getDataOut(int pIndex, const Variant& pDefault) const {
    return getData(vDataOut, pIndex, pDefault);
}

Variant TmvDCOM::getData(const Variant& pData, int pIndex, const Variant& pDefault) {
    if (pIndex < 0 || pIndex >= pData.arrayLength()) return pDefault;
    return pData[pIndex];
}

bool TmvDCOM::ContieneParams(const Variant& pVarArray) {
    if (pVarArray.arrayLength() < 1) return false;
    const Variant& first = pVarArray[0];
    return first.isString() && first.toString() == CgStTagParametros;
}

void TmvDCOM::IncluirParametro(const QString& pParametro, const QString& pValor, Variant& pVarArray) {
    TmvParametros::IncludeSpecialParam(pParametro, pValor, pVarArray);
}

QString TmvDCOM::ExtraerParametro(const QString& pParametro, Variant& pVarArray) {
    return TmvParametros::ExtractSpecialParam(pParametro, pVarArray);
}

int TmvDCOM::GetIndexParametro(const QString& pParametro, const Variant& pVarArray) {
    return TmvParametros::GetIndexParametro(pParametro, pVarArray);
}

TmvDCOM& TmvDCOM::SetJSONParams(const QString& pValue) {
    FJSONParams = pValue;
    return *this;
}

TmvDCOM& TmvDCOM::SetStError(const QString& pValue) {
    FStError = pValue;
    return *this;
}

// ---- TmvDCOMClient ----------------------------------------------------------------------------

TmvDCOMClient::TmvDCOMClient(rpc::DCOMConnection* pDCOM) : FDCOM(pDCOM) {
    mvLog().setEntorno(diagnostics::teCliente);
}

TmvDCOMClient::~TmvDCOMClient() = default;

TmvDCOMClient& TmvDCOMClient::setDCOM(rpc::DCOMConnection* pDCOM) {
    FDCOM = pDCOM;
    return *this;
}

TmvDCOMClient& TmvDCOMClient::Init() {
    Inicializar();
    return *this;
}

TmvDCOMClient& TmvDCOMClient::setDataIn(const Variant& pData) {
    Inicializar();
    vDataIn = pData;
    return *this;
}

int TmvDCOMClient::ExecRemoteFunction(const QString& pFunctionName) {
    mvLog().Add(QStringLiteral("Ejecutando función Remota: ") + pFunctionName);
    // Parameters win over vDataIn: when there is at least one, the packed list replaces whatever
    // input was set.
    if (mvParams().Count() > 0) mvParams().AssignToVarArray(vDataIn);
    vDataOut = Variant();
    FStError.clear();
    // The full overload writes vDataIn from its argument, so it is given a copy and not the member
    // itself.
    const Variant dataIn = vDataIn;
    return ExecRemoteFunction(pFunctionName, dataIn, vDataOut, FStError);
}

int TmvDCOMClient::ExecRemoteFunction(const QString& pFunctionName, const Variant& pDataIn, Variant& pDataOut,
                                      QString& pStError) {
    pDataOut = Variant();
    pStError.clear();
    // Keeps the input of a direct call in the envelope too, so getDataIn answers for the last call
    // whichever form made it.
    vDataIn = pDataIn;
    try {
        const int n = pDataIn.arrayLength();
        VariantArray request;
        request.reserve(n + 1);
        request.append(Variant(pFunctionName));
        // The name is element 0 and the input follows, one place on: input [a, b] for function F
        // goes out as [F, a, b].
        for (int i = 0; i < n; ++i) request.append(pDataIn[i]);
        Variant requestVar(std::move(request));

        pDataOut = emptyArray();
        Variant answer = emptyArray();
        // Raised inside the try, so a missing connection reaches the caller as code 1 and a text,
        // like a failed call.
        if (!FDCOM)
            throw Error(QStringLiteral("[AppServer.Generic].") + QStringLiteral("No hay conexión asignada"));
        const int result = invokeGeneric(*FDCOM, requestVar, answer);

        // An answer that is not an array leaves the error text blank and the output an empty
        // array. An array ["", x, y] gives a blank error text and the output [x, y].
        if (answer.isArray()) {
            // An answer must carry its error text: an array without elements fails here.
            if (answer.arrayLength() < 1)
                throw Error(QStringLiteral("Variant or safe array index out of bounds"));
            pStError = answer[0].toString();
            const int m = answer.arrayLength();
            if (m > 1) {
                VariantArray out;
                out.reserve(m - 1);
                for (int i = 1; i < m; ++i) out.append(answer[i]);
                pDataOut = Variant(std::move(out));
            }
        }

        // Taken out before returning, so the caller's output indexes count only what is left. A
        // tag without text comes back as "NULL", so an empty result here means that the tag was
        // absent.
        const QString textoLog = ExtraerParametro(ParamTag::TextoLog, pDataOut);
        if (!textoLog.isEmpty()) mvLog().AttachLog(textoLog);
        mvLog().AppendErrors(ExtraerParametro(ParamTag::XmlErrors, pDataOut));
        // The code is passed on as it came and does not depend on the error text, which may be
        // filled even when the code is 0.
        return result;
    } catch (const std::exception& e) {
        const QString message = dynamic_cast<const Error*>(&e) ? static_cast<const Error&>(e).message()
                                                               : QString::fromUtf8(e.what());
        pStError = QStringLiteral("Error al llamar la función remota ") + text::quotedStr(pFunctionName) +
                   QStringLiteral("\r\nError: ") + message;
        return 1;
    }
}

Variant TmvDCOMClient::getValueFrom(const QString& pFunctionName, const Variant& pDefault, int pIndex) {
    // A failed call and a missing element both give pDefault; StError tells them apart when the
    // server or the call left a text.
    if (ExecRemoteFunction(pFunctionName) == 0 && pIndex >= 0 && pIndex < vDataOut.arrayLength())
        return vDataOut[pIndex];
    return pDefault;
}

int TmvDCOMClient::invokeGeneric(rpc::DCOMConnection& pDCOM, Variant& pRequest, Variant& pAnswer) {
    try {
        VariantArray args{pRequest, pAnswer};
        const Variant result = pDCOM.AppServer().invoke(protocol::method::Generic, args);
        if (args.size() > 0) pRequest = args[0];
        if (args.size() > 1) pAnswer = args[1];
        return result.toInt();
    } catch (const Error& e) {
        throw Error(QStringLiteral("[AppServer.Generic].") + e.message());
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("[AppServer.Generic].") + QString::fromUtf8(e.what()));
    }
}

}  // namespace veltra::process
