// The question a run asks when the server stops answering, as the form's message boxes draw it:
// the warning with "Sí" and "No", Enter keeps waiting and Escape gives the server up.
#include "form_fixture.h"

#include "platform/ui/widgets/qt_dialogs.h"
#include "process/stall_watch.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

namespace veltra::test {
namespace {

TEST(StallQuestion, TheWarningOffersSiAndNoAndAnswersFromTheKeyboard) {
    ui::QtDialogs dialogs;
    const QString pregunta = process::StallWatch::question(125);
    const struct {
        Qt::Key key;
        ui::TModalResult answer;
    } cases[] = {{Qt::Key_Return, ui::mrYes}, {Qt::Key_Escape, ui::mrNo}};
    for (const auto& c : cases) {
        QStringList botones;
        QString texto;
        alAbrirModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            texto = box->text();
            for (QAbstractButton* b : box->buttons()) botones << b->text();
            if (c.key == Qt::Key_Return) captura(w, QStringLiteral("pregunta_servidor_sin_respuesta"));
            QTest::keyClick(w, c.key);
        });
        EXPECT_EQ(dialogs.MessageDlg(pregunta, ui::mtWarning, ui::mbYes | ui::mbNo), c.answer);
        EXPECT_EQ(texto,
                  QStringLiteral("El servidor no responde desde hace 125 s.\n¿Desea seguir esperando?"));
        botones.sort();
        EXPECT_EQ(botones, (QStringList{QStringLiteral("No"), QStringLiteral("Sí")}));
    }
}

}  // namespace
}  // namespace veltra::test
