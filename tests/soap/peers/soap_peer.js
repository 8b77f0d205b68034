// The SOAP tests' peer, built on npm's `soap` package (a toolkit we did not write):
//   serve zorvi <wsdl> <dictionary-file>   IVWsZorvi from our WSDL, answering that dictionary for language 2
//   serve documents <mtom-wsdl> <httprio-wsdl>   both document services, echoing what they get
//   call <wsdl-url> <operation> <json-args>   one call of our server, the answer as JSON
//   roundtrip <mtom-wsdl> <httprio-wsdl>   a client of the document services against a server of them
// A server prints "PORT <n>" once it listens on 127.0.0.1.
'use strict';
const soap = require('soap');
const http = require('http');
const fs = require('fs');

const salida = (code, text) => ({CODIGO_SALIDA: code, DESCRIPCION_SALIDA: text});

function zorviService(dictionary) {
    return {
        SVWsZorvi: {
            BasicHttpBinding_IVWsZorvi: {
                GetEspecificactionByLenguage(args) {
                    if (String(args.LangId) !== '2')
                        return {GetEspecificactionByLenguageResult: {Especification: '', ExitCode: 3}};
                    return {GetEspecificactionByLenguageResult: {Especification: dictionary, ExitCode: 0}};
                },
                // The values come back as texts: the toolkit writes xsi:type without declaring xsi.
                Translate(args) {
                    const items = (args.pDataIN && args.pDataIN.anyType) || [];
                    const list = Array.isArray(items) ? items : [items];
                    const texts = list.map((v) => (v !== null && typeof v === 'object')
                        ? String(v.$value !== undefined ? v.$value : '') : String(v));
                    return {TranslateResult: 0, pStError: '', pDataOUT: {anyType: texts}};
                },
                Diccionario() {
                    return {DiccionarioResult: 4, pStError: 'sin diccionario'};
                },
                TranslateByAPI() {
                    return {TranslateByAPIResult: {Especification: '', ExitCode: 1}};
                },
            },
        },
    };
}

// Every operation of a document service answers after its result kind; message operations echo.
function documentService(wsdlText, serviceName, portName) {
    const ops = {};
    const re = /<wsdl:operation name="([A-Za-z0-9_]+)">/g;
    let m;
    while ((m = re.exec(wsdlText)) !== null) ops[m[1]] = true;
    const impl = {};
    for (const name of Object.keys(ops)) {
        impl[name] = (args) => {
            if (name === 'LoadFileOnNativeStorage' || name === 'LoadFileInServer') return args;
            if (name === 'GetInterfaceInstalledOnServer') return {GetInterfaceInstalledOnServerResult: 7};
            if (/^Get(File|FileUpload).*(Storage|DataBase|Key|GUID|W)$/.test(name) && !/Name/.test(name))
                return {[name + 'Result']: Buffer.from('archivo:' + name).toString('base64')};
            const received = Object.assign({}, args);
            delete received.attributes;
            return {[name + 'Result']: salida(Object.keys(received).length, JSON.stringify(received))};
        };
    }
    return {[serviceName]: {[portName]: impl}};
}

function listen(routes) {
    const server = http.createServer((req, res) => {
        res.statusCode = 404;
        res.end();
    });
    return new Promise((resolve) => {
        server.listen(0, '127.0.0.1', () => {
            for (const [path, services, wsdl] of routes) soap.listen(server, path, services, wsdl);
            resolve(server);
        });
    });
}

async function roundtrip(mtomWsdl, httprioWsdl) {
    const mtom = fs.readFileSync(mtomWsdl, 'utf8');
    const httprio = fs.readFileSync(httprioWsdl, 'utf8');
    const server = await listen([
        ['/mtom', documentService(mtom, 'MTOMServiceManager', 'BasicHttpBinding_IMTOMServiceManager'), mtom],
        ['/httprio', documentService(httprio, 'HTTPRIOServiceManager', 'BasicHttpBinding_IHTTPRIOServiceManager'),
         httprio],
    ]);
    const port = server.address().port;
    const m = await soap.createClientAsync(mtomWsdl, {endpoint: `http://127.0.0.1:${port}/mtom`});
    const h = await soap.createClientAsync(httprioWsdl, {endpoint: `http://127.0.0.1:${port}/httprio`});
    const info = {
        CODIGO_EMPRESA: 2, CODIGO_MODULO: 'NM', CODIGO_PROGRAMA: 'VNmVadar', EXTENSION: 'pdf',
        FECHA_DIGITALIZACION: '2024-03-15', FECHA_PRODUCCION: '2024-03-14', IDENTIFICACION_EMPLEADO: '9007199254740993',
        IP: '127.0.0.1', MAQUINA: 'puesto-1', NOMBRE_ARCHIVO: 'desprendible.pdf', NOMBRE_PRESENTACION: 'Desprendible',
        NUMERO_FOLIOS: 3, REGISTRO: 41, TIPO_DOCUMENTO: 1, USUARIO: 'NOMINA',
    };
    const bytes = Buffer.from('%PDF-1.4 ñ').toString('base64');
    const out = {};
    out.LoadFileOnNativeStorage = (await m.LoadFileOnNativeStorageAsync({
        InfoFile: {EMPRESA: 1, FILE: 'a.pdf', GUID: 'g-1', LLAVE: 'k', PROGRAMA: 'VNmVadar', TABLA: 'NM_ACUMU', Tipo: 2},
        InfoMessage: salida(0, 'bien'), ObjectFile: bytes,
    }))[0];
    out.LoadFileInServer = (await m.LoadFileInServerAsync({
        InfoFile: info, InfoMessage: salida(5, 'cinco'), ObjectFile: bytes, OptionsFile: 'SaveToDataService',
    }))[0];
    out.GetFileNameFromDataBaseW = (await m.GetFileNameFromDataBaseWAsync({
        P_KEY_FILE: {CODIGO_EMPLEADO: 10, CODIGO_EMPRESA: 1, CODIGO_PROGRAMA: 'VNmVadar', IDFLUJO: 3, REGISTRO: 4},
    }))[0];
    out.GetFileNameFromGuidW = (await m.GetFileNameFromGuidWAsync({P_KEY_FILE: {EMPRESA: 1, GUID: 'g-2'}}))[0];
    out.DropFileOnNativeStorageW = (await m.DropFileOnNativeStorageWAsync({P_KEY_FILE: {DETAIL: 1, EMPRESA: 2, HEADER: 3}}))[0];
    out.SetDBConnectionAppSettings = (await m.SetDBConnectionAppSettingsAsync({CONN: 'c', PROVIDER: 'p'}))[0];
    out.IsServiceOnline = (await m.IsServiceOnlineAsync({}))[0];
    out.GetFileFromNativeStorage = (await m.GetFileFromNativeStorageAsync({}))[0];
    out.LoadInIntegrationServer = (await h.LoadInIntegrationServerAsync({P_ObjectFileSOAP: {InfoFile: info, OptionsFile: 'SaveAll'}}))[0];
    out.GetInterfaceInstalledOnServer = (await h.GetInterfaceInstalledOnServerAsync({}))[0];
    server.close();
    return out;
}

async function main() {
    const [mode, ...args] = process.argv.slice(2);
    if (mode === 'serve') {
        const [kind, ...files] = args;
        let server;
        if (kind === 'zorvi') {
            const wsdl = fs.readFileSync(files[0], 'utf8');
            server = await listen([['/SVWsZorvi.svc/soap', zorviService(fs.readFileSync(files[1], 'utf8')), wsdl]]);
        } else {
            const mtom = fs.readFileSync(files[0], 'utf8');
            const httprio = fs.readFileSync(files[1], 'utf8');
            server = await listen([
                ['/mtom', documentService(mtom, 'MTOMServiceManager', 'BasicHttpBinding_IMTOMServiceManager'), mtom],
                ['/httprio', documentService(httprio, 'HTTPRIOServiceManager', 'BasicHttpBinding_IHTTPRIOServiceManager'),
                 httprio],
            ]);
        }
        process.stdout.write(`PORT ${server.address().port}\n`);
        process.stdin.resume();
        process.stdin.on('end', () => process.exit(0));
        return;
    }
    if (mode === 'call') {
        const [url, op, json] = args;
        const client = await soap.createClientAsync(url);
        const [result] = await client[op + 'Async'](JSON.parse(json));
        process.stdout.write(JSON.stringify(result));
        return;
    }
    if (mode === 'roundtrip') {
        process.stdout.write(JSON.stringify(await roundtrip(args[0], args[1])));
        return;
    }
    throw new Error('modo desconocido: ' + mode);
}

main().catch((e) => {
    process.stderr.write(String(e && e.stack || e) + '\n');
    process.exit(1);
});
