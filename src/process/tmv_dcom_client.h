// TmvDCOM and TmvDCOMClient: the envelope around the application server's single dispatch method
// Generic. TmvDCOM holds what travels (input and output arrays, the error text, a named parameter
// list and a developer log); TmvDCOMClient adds the connection and makes the call: the function
// name and the input go out as one array, the answer comes back as the error text followed by the
// output, and the server's log text ("<%TEXTOLOG%>") and error list ("<%XMLERRORS%>") are taken
// out of the output and handed to the developer log.
// A call never raises: it answers 0 for success or another code, with the error text in StError.
// Threading: an envelope is used by one thread at a time; each worker owns its own envelope and
// connection. No locking inside.
#pragma once

#include "diagnostics/tmv_dev_log.h"
#include "platform/variant.h"

#include <QString>
#include <memory>

namespace veltra {
class TmvParametros;
}
namespace veltra::rpc {
class DCOMConnection;
}

namespace veltra::process {

class TmvDCOM {
  public:
    TmvDCOM();
    virtual ~TmvDCOM();
    TmvDCOM(const TmvDCOM&) = delete;
    TmvDCOM& operator=(const TmvDCOM&) = delete;

    // Input and output become empty arrays; the error text, the JSON text and the parameters are
    // cleared.
    virtual void Inicializar();

    // Element pIndex of the input / output, or pDefault when there is no such element.
    Variant getDataIn(int pIndex, const Variant& pDefault = Variant()) const;
    Variant getDataOut(int pIndex, const Variant& pDefault = Variant()) const;

    // Element pIndex of pData, or pDefault when pData is not an array or has no element pIndex.
    static Variant getData(const Variant& pData, int pIndex, const Variant& pDefault = Variant());
    // True when the array is a packed parameter list (element 0 is "<%PARAMETROS%>").
    static bool ContieneParams(const Variant& pVarArray);
    // The special parameter operations of the parameter list, for any array.
    static void IncluirParametro(const QString& pParametro, const QString& pValor, Variant& pVarArray);
    static QString ExtraerParametro(const QString& pParametro, Variant& pVarArray);
    static int GetIndexParametro(const QString& pParametro, const Variant& pVarArray);

    // Properties. StError and wErrorText are the same field.
    const QString& JSONParams() const { return FJSONParams; }
    TmvDCOM& SetJSONParams(const QString& pValue);
    const QString& StError() const { return FStError; }
    TmvDCOM& SetStError(const QString& pValue);
    const QString& GetwErrorText() const { return FStError; }
    const QString& wErrorText() const { return FStError; }
    TmvDCOM& SetwErrorText(const QString& pValue) { return SetStError(pValue); }

    TmvParametros& mvParams() { return *FmvParams; }
    const TmvParametros& mvParams() const { return *FmvParams; }
    diagnostics::TmvDevLog& mvLog() { return *FmvLog; }
    const diagnostics::TmvDevLog& mvLog() const { return *FmvLog; }

    // Input data of the next or last call and output data of the last call.
    Variant vDataIn;
    Variant vDataOut;

  protected:
    QString FJSONParams;
    QString FStError;

  private:
    // Both created with the envelope and owned by it.
    std::unique_ptr<TmvParametros> FmvParams;
    std::unique_ptr<diagnostics::TmvDevLog> FmvLog;
};

class TmvDCOMClient : public TmvDCOM {
  public:
    // pDCOM is not owned; it must outlive the envelope. The log is tagged as the client's.
    explicit TmvDCOMClient(rpc::DCOMConnection* pDCOM);
    ~TmvDCOMClient() override;

    rpc::DCOMConnection* DCOM() const { return FDCOM; }
    TmvDCOMClient& setDCOM(rpc::DCOMConnection* pDCOM);

    // Inicializar, for chaining.
    TmvDCOMClient& Init();
    // Inicializar, then the input becomes pData. The parameters are cleared too: set them after.
    TmvDCOMClient& setDataIn(const Variant& pData);

    // Calls the function with the parameters packed (when there are any) or with vDataIn as it is;
    // fills vDataOut and StError.
    int ExecRemoteFunction(const QString& pFunctionName);
    // The call itself: 0 for success, the server's code, or 1 for a failure found here.
    int ExecRemoteFunction(const QString& pFunctionName, const Variant& pDataIn, Variant& pDataOut,
                           QString& pStError);
    // Output element pIndex of a successful call, else pDefault.
    Variant getValueFrom(const QString& pFunctionName, const Variant& pDefault, int pIndex = 0);

    // One Generic call on the connection's server object, with no envelope logic: the request goes
    // out, the answer comes back by reference and the server's code is returned. Raises
    // veltra::Error "[AppServer.Generic]." + the failure's message when the call cannot be made.
    static int invokeGeneric(rpc::DCOMConnection& pDCOM, Variant& pRequest, Variant& pAnswer);

  private:
    rpc::DCOMConnection* FDCOM;
};

}  // namespace veltra::process
