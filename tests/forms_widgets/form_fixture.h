// What the form tests share: a real application server with the tabulation functions on a fresh
// demo database, the session values a host would pass for a demo user, scripted dialogs, a
// helper that acts on the next modal window (the calendar, the list of values, the selection and
// mail dialogs) and screenshots into build/screenshots/.
// GUI thread only.
#pragma once

#include "controls/widgets/captura.h"
#include "controls/widgets/veltra_date.h"
#include "controls/widgets/veltra_db_grid.h"
#include "controls/widgets/vp_field.h"
#include "controls/widgets/vqbe.h"
#include "controls/widgets/vs_cmb_codigo.h"
#include "controls/widgets/vs_fecha.h"
#include "controls/widgets/vsdb_qbe.h"
#include "host/session_context.h"
#include "modules/vnmvadar/dtm_nm_vadar.h"
#include "modules/vnmvadar/widgets/frm_nm_vadar.h"
#include "platform/ui/application.h"
#include "platform/ui/scripted_dialogs.h"
#include "support/appserver_fixture.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <functional>
#include <memory>

namespace veltra::test {

// The shared server of the form tests (SQLite demo, tabulation functions), started on first use.
AppServerFixture* formsServer(QString* reason);
// A server whose GenerarReporte holds every worker until the run is cancelled (at most a
// minute); trabajadoresEsperando() counts the workers inside it.
AppServerFixture* cancellableFormsServer(QString* reason);
int trabajadoresEsperando();
// The demo database of that server, for the tests' own checks.
db::Connection& formsDb();

// The session a host passes for `user` on `company`.
void sesionDemo(SessionContext& s, const AppServerFixture& server, const QString& user, int company = 1,
                const QString& password = kAppPassword);

// Runs `action` on the next modal window once it is open and active (polled from the event loop).
void alAbrirModal(std::function<void(QWidget*)> action);
// What has the keyboard focus, else `fallback`.
QWidget* enfocado(QWidget* fallback);
// Types text into whatever has the focus, one key at a time.
void teclear(QWidget* fallback, const QString& text);
// Waits (bounded) until the run the acceptance started has ended and reported its outcome.
void esperarFin(forms::TFrmNmVadar& f, int ms = 120000);
// Writes build/screenshots/<name>.png.
void captura(QWidget* w, const QString& name);
// A message box as the window shows it, for its screenshot; `botones` are its buttons' captions when
// they were not the system's.
void capturaMensaje(const QString& text, const QString& caption, ui::TMsgDlgType type, const QString& name,
                    const QStringList& botones = {});
// The window as it was when `pregunta` was asked (a grab taken in ScriptedDialogs::setOnAsked), with
// the question's box over its centre as the program draws it.
void capturaConPregunta(const QImage& ventana, const ui::ScriptedDialogs::Request& pregunta,
                        const QString& name);

// Company 1 mails through plain SMTP on a loopback port while it lives; its mail server settings
// come back as they were when it ends.
class CorreoDeEmpresaEnPuerto {
  public:
    CorreoDeEmpresaEnPuerto(db::Connection& db, int puerto);
    ~CorreoDeEmpresaEnPuerto();

  private:
    db::Connection& db_;
    VariantArray antes_;
};

// One form of the tabulation on the demo server, with scripted dialogs installed.
class FormTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Creates and shows the form for the user (the show logs in).
    forms::TFrmNmVadar& abrir(const QString& user = QStringLiteral("SUPERVIS"), int company = 1,
                              const QString& password = kAppPassword);
    // The same on another server.
    forms::TFrmNmVadar& abrirEn(AppServerFixture& other, const QString& user = QStringLiteral("SUPERVIS"));

    AppServerFixture* server = nullptr;
    SessionContext session;
    SessionContext* previous = nullptr;
    ui::ScriptedDialogs dialogs;
    std::unique_ptr<ui::ScopedDialogs> scoped;
    std::unique_ptr<forms::TDtmNmVadar> dtm;
    std::unique_ptr<forms::TFrmNmVadar> form;
};

}  // namespace veltra::test
