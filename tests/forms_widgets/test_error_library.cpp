// Unhandled errors of a process form reach the suite's error library: its box opens over the
// form's window, with the form's title and the error's message, and the log line names the kind.
#include "form_fixture.h"

#include "forms/forma_procesos.h"
#include "forms/widgets/frm_forma_procesos.h"
#include "platform/error.h"
#include "platform/sys.h"
#include "support/testenv.h"

#include <QFile>
#include <QMessageBox>

namespace veltra::test {
namespace {

TEST(ErrorLibraryWindow, TheSuitesBoxOpensOverTheFormsWindow) {
    const QByteArray before = qgetenv("VELTRA_LIB_DIR");
    qputenv("VELTRA_LIB_DIR", (binaryDir() + QStringLiteral("/lib")).toUtf8());
    SessionContext s;
    auto engine = std::make_unique<forms::FormaProcesos>(s);
    engine->setTituloNotas(QStringLiteral("Tabulación de Pagos"));
    // The form takes ownership of the engine, so the local pointer is null from here on and the
    // test reaches the engine through form.engine(). The session is declared first and therefore
    // outlives both.
    forms::TFrmFormaProcesos form(std::move(engine));
    form.resize(640, 420);

    // A marker that is neither null nor the form, so a box that never opened can be told from one
    // opened without a parent. It is only compared, never dereferenced.
    QWidget* parent = reinterpret_cast<QWidget*>(1);
    QString text, caption;
    // Armed before the error is raised, because the modal box holds up AppException until this
    // callback, run from the event loop, accepts it.
    alAbrirModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->objectName(), QStringLiteral("VOpErrorBox"));
        parent = box->parentWidget();
        text = box->text();
        caption = box->windowTitle();
        captura(box, QStringLiteral("vop_error_sobre_la_forma"));
        box->accept();
    });
    // The error is handed over directly, not thrown. Its message carries no kind, so "Base de
    // datos (D)" in the log has to come from the exception's type.
    form.engine().AppException(EDatabaseError(QStringLiteral("Tabla NM_ACUMU bloqueada por otra sesión")));
    EXPECT_EQ(parent, &form) << "the library was handed the form's window";
    EXPECT_EQ(text, QStringLiteral("Tabla NM_ACUMU bloqueada por otra sesión"));
    EXPECT_EQ(caption, QStringLiteral("Tabulación de Pagos"));

    QFile log(sys::localAppDataDir() + QStringLiteral("/Tessalworks/Veltra/Wrk/VOpError.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // A substring check, so other entries in the log do not matter.
    EXPECT_TRUE(
        QString::fromUtf8(log.readAll())
            .contains(QStringLiteral("Tabulación de Pagos | Base de datos (D): Tabla NM_ACUMU bloqueada")));
    qputenv("VELTRA_LIB_DIR", before);
}

}  // namespace
}  // namespace veltra::test
