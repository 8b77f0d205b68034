// The Qt dialogs on the offscreen platform: the message box shows the system's captions, answers
// the button pressed, and announces itself to the application's modal events.
#include "platform/ui/application.h"
#include "platform/ui/widgets/qt_dialogs.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace veltra::ui;

namespace {

// Once the modal dialog is up, hands it to act (which closes it).
template <typename Dialog, typename Act>
void whenShown(Act act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(d);
        }
    });
    timer->start();
}

QStringList captionsOf(QMessageBox* box) {
    QStringList out;
    for (QAbstractButton* b : box->buttons()) out << b->text();
    out.sort();
    return out;
}

}  // namespace

TEST(QtDialogs, MessageBoxAnswersThePressedButton) {
    QtDialogs d;
    QStringList captions;
    QString title, text;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        captions = captionsOf(box);
        title = box->windowTitle();
        text = box->text();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == "No") b->click();
    });
    EXPECT_EQ(d.MessageDlg("Se han generado archivos en el servidor.¿Desea descargarlos?", mtConfirmation,
                           mbYes | mbNo),
              mrNo);
    EXPECT_EQ(captions, QStringList({"No", "Sí"}));
    EXPECT_EQ(title, "Confirmación");
    EXPECT_EQ(text, "Se han generado archivos en el servidor.¿Desea descargarlos?");
}

TEST(QtDialogs, MessageBoxTurnsCarriageReturnsIntoLineBreaksAndKeepsItsCaption) {
    QtDialogs d;
    QString title, text;
    int begun = 0, ended = 0;
    auto c1 = QObject::connect(&application(), &Application::modalBegin, [&] { ++begun; });
    auto c2 = QObject::connect(&application(), &Application::modalEnd, [&] { ++ended; });
    whenShown<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        box->defaultButton()->click();
    });
    EXPECT_EQ(d.MessageBox("VeltrA\rVerifique Permisos", "Virevevo de Zevez", mtError), mrOk);
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    EXPECT_EQ(title, "Virevevo de Zevez");
    EXPECT_EQ(text, "VeltrA\nVerifique Permisos");
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 1);
}

TEST(QtDialogs, InputQueryReturnsTheTypedTextOrKeepsTheValue) {
    QtDialogs d;
    whenShown<QInputDialog>([](QInputDialog* dlg) {
        dlg->setTextValue("escrito");
        dlg->accept();
    });
    QString value = "inicial";
    EXPECT_TRUE(d.InputQuery("Título", "Valor", value));
    EXPECT_EQ(value, "escrito");
    whenShown<QInputDialog>([](QInputDialog* dlg) { dlg->reject(); });
    EXPECT_EQ(d.InputBox("Título", "Valor", "por defecto"), "por defecto");
}

TEST(QtDialogs, PlatformFiltersBecomeQtFilters) {
    struct Case {
        const char* name;
        QString platform;
        QString qt;
    };
    const Case cases[] = {
        {"description first", "Archivos XML|*.xml", "Archivos XML (*.xml)"},
        {"patterns first", "*.txt|Texto", "Texto (*.txt)"},
        {"two pairs and a pattern list", "Texto|*.txt;*.log|Todos|*.*", "Texto (*.txt *.log);;Todos (*.*)"},
        {"empty", "", ""},
        {"a description naming its patterns", "Archivos de Texto (*.txt)|*.txt", "Archivos de Texto (*.txt)"},
    };
    for (const Case& c : cases) EXPECT_EQ(QtDialogs::qtFilter(c.platform), c.qt) << c.name;
}
