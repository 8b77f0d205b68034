#include "form_fixture.h"

#include "platform/db/connection.h"
#include "platform/db/database_url.h"
#include "platform/rpc/server_registry.h"
#include "platform/ui/widgets/qt_dialogs.h"
#include "protocol/packed_params.h"
#include "protocol/remote_names.h"
#include "server/generic/generic_context.h"
#include "server/generic/generic_registry.h"
#include "server/tabulation/tabulation_functions.h"
#include "support/testenv.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <thread>

namespace veltra::test {

AppServerFixture* formsServer(QString* reason) {
    static std::unique_ptr<AppServerFixture> f =
        AppServerFixture::start(ServerDb::SQLite, reason, {}, [](server::AppServer& a) {
            server::tabulation::TabulationSettings s;
            s.serverKey = QByteArray(32, 'T');
            s.selfServiceDir = tempDir(QStringLiteral("forms_autoservicio"));
            s.testHooks = true;
            server::tabulation::registerTabulationFunctions(a, s);
        });
    return f.get();
}

namespace {
std::atomic<int> gEsperando{0};
}

AppServerFixture* cancellableFormsServer(QString* reason) {
    static std::unique_ptr<AppServerFixture> f =
        AppServerFixture::start(ServerDb::SQLite, reason, {}, [](server::AppServer& a) {
            a.generic().add(
                protocol::function::GenerarReporte, [](server::GenericContext& ctx, const VariantArray&) {
                    ++gEsperando;
                    bool cancelled = false;
                    for (int i = 0; i < 1200 && !cancelled; ++i) {
                        cancelled = ctx.cancelled();
                        if (!cancelled) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    }
                    --gEsperando;
                    VariantArray out;
                    if (cancelled)
                        protocol::SpecialParams::append(out, QStringLiteral("<%CANCELADO%>"), QString());
                    return server::GenericResult::ok(out);
                });
        });
    return f.get();
}

int trabajadoresEsperando() {
    return gEsperando.load();
}

db::Connection& formsDb() {
    static std::unique_ptr<db::Connection> c;
    if (!c) c = std::make_unique<db::Connection>(db::DatabaseUrl::parse(formsServer(nullptr)->databaseUrl()));
    return *c;
}

void sesionDemo(SessionContext& s, const AppServerFixture& server, const QString& user, int company,
                const QString& password) {
    s = SessionContext();
    s.gStParSrv = server.computerName();
    s.gStProtocolo = QStringLiteral("DCOM");
    s.gStAliasCnx = kAppAlias;
    s.gStParUsu = user;
    s.gStParPas = password;
    s.gStParEmp = QString::number(company) + QStringLiteral("C");
    s.gStVersionCliente = QStringLiteral("1.0");
    s.gStFechaCliente = QStringLiteral("15/03/2024");
    s.gStServerGUID = QString::fromLatin1(rpc::ServerRegistry::kModuleClassId);
    s.gStServerName = QString::fromLatin1(rpc::ServerRegistry::kModuleProgId);
}

void alAbrirModal(std::function<void(QWidget*)> action) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, action = std::move(action)] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || !w->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        // keys follow the focus, which only an active window has
        w->activateWindow();
        (void)QTest::qWaitForWindowActive(w, 15000);
        QPointer<QWidget> dialog(w);
        action(w);
        // A dialog the action left open would hold the test for ever: it fails instead.
        QTimer::singleShot(30000, [dialog] {
            if (!dialog || !dialog->isVisible()) return;
            ADD_FAILURE() << "el diálogo " << dialog->objectName().toStdString() << " quedó abierto";
            dialog->close();
        });
    });
    timer->start();
}

QWidget* enfocado(QWidget* fallback) {
    QWidget* f = QApplication::focusWidget();
    return f ? f : fallback;
}

void teclear(QWidget* fallback, const QString& text) {
    for (QChar c : text) QTest::keyClick(enfocado(fallback), c.toLatin1());
}

void esperarFin(forms::TFrmNmVadar& f, int ms) {
    if (!f.nmVadar().procesando()) return;
    QEventLoop espera;
    QObject::connect(&f.nmVadar(), &forms::NmVadar::procesoTerminado, &espera, &QEventLoop::quit);
    QTimer::singleShot(ms, &espera, &QEventLoop::quit);
    espera.exec();
    EXPECT_FALSE(f.nmVadar().procesando()) << "the run did not end";
}

void captura(QWidget* w, const QString& name) {
    const QString dir = QDir(binaryDir()).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(dir);
    // layouts and tab bars settle on the events a change posted
    QCoreApplication::processEvents();
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

namespace {

// The box the program's dialogs draw for a question, with the captions its buttons had.
QImage imagenMensaje(const QString& text, const QString& caption, ui::TMsgDlgType type,
                     ui::TMsgDlgButtons pedidos, const QStringList& botones) {
    ui::QtDialogs qt;
    QHash<QString, QString> propios;
    int i = 0;
    for (ui::TMsgDlgBtn b : ui::kAllButtons)
        if (pedidos.testFlag(b) && i < botones.size()) propios.insert(ui::buttonCaption(b), botones[i++]);
    qt.setSystemTextTranslator([propios](const QString& t) { return propios.value(t, t); });
    QImage imagen;
    alAbrirModal([&imagen](QWidget* w) {
        QCoreApplication::processEvents();
        imagen = w->grab().toImage();
        static_cast<QDialog*>(w)->reject();
    });
    qt.MessageBox(text, caption, type, pedidos);
    return imagen;
}

void guardar(const QImage& imagen, const QString& name) {
    const QString dir = QDir(binaryDir()).filePath(QStringLiteral("screenshots"));
    QDir().mkpath(dir);
    imagen.save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

}  // namespace

void capturaMensaje(const QString& text, const QString& caption, ui::TMsgDlgType type, const QString& name,
                    const QStringList& botones) {
    const ui::TMsgDlgButtons pedidos = type == ui::mtConfirmation ? ui::mbYes | ui::mbNo : ui::mbOK;
    guardar(imagenMensaje(text, caption, type, pedidos, botones), name);
}

void capturaConPregunta(const QImage& ventana, const ui::ScriptedDialogs::Request& pregunta,
                        const QString& name) {
    const QImage caja = imagenMensaje(pregunta.text, pregunta.caption, pregunta.type, pregunta.buttons,
                                      pregunta.buttonCaptions);
    QImage todo = ventana.convertToFormat(QImage::Format_ARGB32);
    QPainter p(&todo);
    // the window dimmed behind its modal question, the box framed as a window manager would
    p.fillRect(todo.rect(), QColor(0, 0, 0, 40));
    const QPoint en((todo.width() - caja.width()) / 2, (todo.height() - caja.height()) / 2);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.drawRect(QRect(en, caja.size()).adjusted(-1, -1, 0, 0));
    p.drawImage(en, caja);
    p.end();
    guardar(todo, name);
}

void FormTest::SetUp() {
    QString reason;
    server = formsServer(&reason);
    if (!server) GTEST_SKIP() << reason.toStdString();
    previous = setCurrentSession(&session);
    scoped = std::make_unique<ui::ScopedDialogs>(dialogs);
    ui::application().resetTerminated();
    ui::application().setOnException({});
}

void FormTest::TearDown() {
    if (form) form->close();
    form.reset();
    dtm.reset();
    scoped.reset();
    ui::application().setOnException({});
    ui::application().resetTerminated();
    setCurrentSession(previous);
}

forms::TFrmNmVadar& FormTest::abrirEn(AppServerFixture& other, const QString& user) {
    AppServerFixture* propio = std::exchange(server, &other);
    forms::TFrmNmVadar& f = abrir(user);
    server = propio;
    return f;
}

forms::TFrmNmVadar& FormTest::abrir(const QString& user, int company, const QString& password) {
    sesionDemo(session, *server, user, company, password);
    dtm = std::make_unique<forms::TDtmNmVadar>();
    form = std::make_unique<forms::TFrmNmVadar>(session, *dtm);
    form->show();
    QApplication::processEvents();
    return *form;
}

CorreoDeEmpresaEnPuerto::CorreoDeEmpresaEnPuerto(db::Connection& db, int puerto) : db_(db) {
    antes_ = db.select(QStringLiteral("SELECT SER_CORR, PUE_RTOC, USA_ETLS FROM GN_EMPRE WHERE COD_EMPR = 1"))
                 .rows.value(0);
    db.execute(
        QStringLiteral("UPDATE GN_EMPRE SET SER_CORR = '127.0.0.1', PUE_RTOC = :P, USA_ETLS = 'N' WHERE "
                       "COD_EMPR = 1"),
        {{QStringLiteral("P"), data::FieldType::Integer, puerto}});
}

CorreoDeEmpresaEnPuerto::~CorreoDeEmpresaEnPuerto() {
    db_.execute(
        QStringLiteral("UPDATE GN_EMPRE SET SER_CORR = :S, PUE_RTOC = :P, USA_ETLS = :T WHERE COD_EMPR = 1"),
        {{QStringLiteral("S"), data::FieldType::String, antes_.value(0)},
         {QStringLiteral("P"), data::FieldType::Integer, antes_.value(1)},
         {QStringLiteral("T"), data::FieldType::String, antes_.value(2)}});
}

}  // namespace veltra::test
