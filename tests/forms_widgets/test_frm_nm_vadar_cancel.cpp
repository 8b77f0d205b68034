// A run stopped before it ends: "Cancelar" on the statistics page while the workers are inside
// the server, and closing the window during a run, which asks first and never leaves workers
// behind.
#include "form_fixture.h"

#include "controls/s_client_dataset.h"
#include "process/tmv_proceso_client.h"

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace veltra::test {
namespace {

class FormCancel : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        if (IsSkipped()) return;
        QString reason;
        lento = cancellableFormsServer(&reason);
        if (!lento) GTEST_SKIP() << reason.toStdString();
    }
    // Opens the form on the slow server with every contract of the month selected.
    forms::TFrmNmVadar& abrirConSeleccion() {
        forms::TFrmNmVadar& f = abrirEn(*lento);
        EXPECT_TRUE(f.engine().estado.sesionLista) << dialogs.messages().join(" | ").toStdString();
        f.nmVadar().VSDBQbe1().Vquery(QString());
        EXPECT_GT(f.nmVadar().dtm().QryNmVadar().RecordCount(), 0);
        return f;
    }
    // Runs `action` once a worker is inside the server function.
    static void cuandoEspere(std::function<void()> action) {
        auto* t = new QTimer;
        t->setInterval(20);
        QObject::connect(t, &QTimer::timeout, [t, action = std::move(action)] {
            if (trabajadoresEsperando() == 0) return;
            t->stop();
            t->deleteLater();
            action();
        });
        t->start();
    }
    AppServerFixture* lento = nullptr;
};

TEST_F(FormCancel, CancelOnTheStatisticsPageEndsTheRunAsCancelled) {
    forms::TFrmNmVadar& f = abrirConSeleccion();
    bool visible = false;
    cuandoEspere([&] {
        visible = f.BitBtn1->isVisible() && f.PgeProceso->currentWidget() == f.TbsProgreso;
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    });
    f.BitBtnAcepta->click();
    esperarFin(f);
    EXPECT_TRUE(visible) << "Cancelar shows on the statistics page while the run goes on";
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages()[0], QStringLiteral("Proceso Cancelado."));
    EXPECT_FALSE(f.BitBtnErrores->isEnabled());
    EXPECT_FALSE(f.nmVadar().gMvProceso()->HayHilosEnEjecucion());
    EXPECT_FALSE(f.PgeProceso->isTabVisible(3));
    EXPECT_EQ(trabajadoresEsperando(), 0);
}

TEST_F(FormCancel, ClosingTheWindowDuringARunAsksCancelsAndClosesOnceTheWorkersEnded) {
    forms::TFrmNmVadar& f = abrirConSeleccion();
    dialogs.answer(ui::mrYes);
    // the window as the clerk sees it when the question comes
    QImage alPreguntar;
    ui::ScriptedDialogs::Request pregunta;
    dialogs.setOnAsked([&](const ui::ScriptedDialogs::Request& r) {
        if (!alPreguntar.isNull()) return;
        alPreguntar = f.grab().toImage();
        pregunta = r;
    });
    bool cerroAntes = true;
    cuandoEspere([&] { cerroAntes = f.close(); });
    f.BitBtnAcepta->click();
    esperarFin(f);
    dialogs.setOnAsked({});
    ASSERT_FALSE(alPreguntar.isNull());
    EXPECT_EQ(pregunta.text, QStringLiteral("Hay un proceso en ejecución. ¿Desea cancelarlo y cerrar?"));
    capturaConPregunta(alPreguntar, pregunta, QStringLiteral("frm_nm_vadar_cierre_en_proceso"));
    EXPECT_FALSE(cerroAntes) << "the window stays until the run has ended";
    ASSERT_GE(dialogs.requests().size(), 1);
    EXPECT_EQ(dialogs.requests()[0].type, ui::mtConfirmation);
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("Proceso Cancelado.")))
        << dialogs.messages().join(" | ").toStdString();
    QTRY_VERIFY_WITH_TIMEOUT(!f.isVisible(), 10000);
    EXPECT_EQ(trabajadoresEsperando(), 0);
    EXPECT_EQ(f.nmVadar().gMvProceso(), nullptr) << "closing freed the process client";
}

// Accepting starts the run and returns: the window answers while the workers are inside the
// server ("Actualizar" and "Cancelar" work), and the outcome arrives once they have ended.
TEST_F(FormCancel, AcceptReturnsAtOnceAndTheStatisticsButtonsAnswerDuringTheRun) {
    forms::TFrmNmVadar& f = abrirConSeleccion();
    f.BitBtnAcepta->click();
    ASSERT_TRUE(f.nmVadar().procesando()) << "the click returned only after the run";
    EXPECT_TRUE(f.PgeProceso->isTabVisible(3));
    EXPECT_EQ(f.PgeProceso->currentWidget(), f.TbsProgreso);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
    bool actualizo = false, cancelo = false;
    cuandoEspere([&] {
        QTest::mouseClick(f.BitBtnActualizar, Qt::LeftButton);
        actualizo = f.nmVadar().procesando();
        ASSERT_TRUE(f.BitBtn1->isVisible());
        QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
        cancelo = true;
    });
    esperarFin(f);
    EXPECT_TRUE(actualizo && cancelo);
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages()[0], QStringLiteral("Proceso Cancelado."));
    EXPECT_FALSE(f.PgeProceso->isTabVisible(3));
    EXPECT_EQ(trabajadoresEsperando(), 0);
}

}  // namespace
}  // namespace veltra::test
