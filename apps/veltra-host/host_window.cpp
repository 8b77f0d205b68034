#include "host_window.h"

#include "connection_dialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWindow>
#include <utility>

namespace veltra_host {

namespace {

const QString kTitle = QStringLiteral("VeltrA");

}  // namespace

HostWindow::HostWindow(const QString& modulesFolder, QWidget* parent)
    : QMainWindow(parent), modulesFolder_(modulesFolder), modules_(ModuleCatalog::scan(modulesFolder)) {
    setWindowTitle(kTitle);
    taskArea_ = new QWidget;
    taskArea_->setObjectName(QStringLiteral("TaskArea"));
    auto* layout = new QVBoxLayout(taskArea_);
    layout->setContentsMargins(0, 0, 0, 0);
    emptyLabel_ = new QLabel(QStringLiteral("Abra un proceso desde el menú Procesos."));
    emptyLabel_->setAlignment(Qt::AlignCenter);
    layout->addWidget(emptyLabel_);
    setCentralWidget(taskArea_);
    taskArea_->installEventFilter(this);
    prompt_ = [this](HostSession& s) {
        ConnectionDialog d(this);
        d.setSession(s);
        if (d.exec() != QDialog::Accepted) return false;
        s = d.session();
        return true;
    };
    message_ = [this](const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, this);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
        box.exec();
    };
    buildMenus();
    statusBar()->showMessage(QStringLiteral("Sin sesión"));
    resize(1024, 720);
}

HostWindow::~HostWindow() {
    endTask(false);
}

void HostWindow::buildMenus() {
    // The menus' letters are none the module's forms use (S, P, A, C, E, X, U): inside the embedded
    // form Alt+S is its "Selección", not this menu.
    QMenu* sesion = menuBar()->addMenu(QStringLiteral("Ses&ión"));
    sesion->addAction(QStringLiteral("&Conectar..."), this, [this] { connectSession(); });
    closeTaskAction_ = sesion->addAction(QStringLiteral("C&errar tarea"), this, [this] {
        // closing only the task: a close of the host asked earlier and refused is over
        closeAfterTask_ = false;
        closeTask();
    });
    closeTaskAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    closeTaskAction_->setEnabled(false);
    sesion->addSeparator();
    QAction* salir = sesion->addAction(QStringLiteral("&Salir"), this, &QWidget::close);
    salir->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    processMenu_ = menuBar()->addMenu(QStringLiteral("Pr&ocesos"));
    for (const ModuleEntry& m : modules_)
        processMenu_->addAction(m.name, this, [this, m] { openModule(m.library, m.name); });
    if (modules_.isEmpty())
        processMenu_->addAction(QStringLiteral("No hay procesos en %1").arg(modulesFolder_))
            ->setEnabled(false);

    QMenu* ayuda = menuBar()->addMenu(QStringLiteral("A&yuda"));
    ayuda->addAction(QStringLiteral("&Acerca de"), this, &HostWindow::showAbout);

    // F10 opens the first menu, whatever has the focus in the task, as on the clerk's other
    // programs; the arrows then move through the menus.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    f10->setObjectName(QStringLiteral("AtajoMenus"));
    connect(f10, &QShortcut::activated, this, [this] {
        const QList<QAction*> menus = menuBar()->actions();
        if (!menus.isEmpty()) menuBar()->setActiveAction(menus.first());
    });
}

bool HostWindow::connectSession() {
    HostSession s = session_;
    if (!prompt_(s)) return false;
    session_ = s;
    statusBar()->showMessage(QStringLiteral("%1 en %2, empresa %3").arg(s.user, s.server).arg(s.company));
    return true;
}

void HostWindow::fail(const QString& text) {
    statusBar()->showMessage(text);
    message_(kTitle, text);
}

bool HostWindow::openModule(const QString& library, const QString& name) {
    closeTask();
    if ((!session_.complete() || session_.password.isEmpty()) && !connectSession()) return false;
    auto module = std::make_unique<LoadedModule>();
    if (!module->open(library)) {
        fail(module->error());
        return false;
    }
    moduleName_ = name;
    // A library given by path takes its name from the catalog when it is one of the folder's.
    for (const ModuleEntry& m : modules_)
        if (moduleName_.isEmpty() && QFileInfo(m.library) == QFileInfo(library)) moduleName_ = m.name;
    if (moduleName_.isEmpty()) moduleName_ = QFileInfo(library).completeBaseName();
    statusBar()->showMessage(QStringLiteral("Abriendo %1...").arg(moduleName_));
    const VnmWindowHandle handle = module->load(VnmWindowHandle(winId()), session_);
    if (!handle) {
        // The module has shown its reason; the host stays as it was.
        statusBar()->showMessage(QStringLiteral("No se abrió %1").arg(moduleName_));
        return false;
    }
    module_ = std::move(module);
    embed(handle);
    if (!embedded_) {
        closeTask();
        fail(QStringLiteral("La ventana del proceso %1 no se pudo incrustar").arg(moduleName_));
        return false;
    }
    emptyLabel_->hide();
    closeTaskAction_->setEnabled(true);
    setWindowTitle(kTitle + QStringLiteral(" - ") + moduleName_);
    statusBar()->showMessage(moduleName_);
    forwardSize();
    emit taskOpened();
    return true;
}

void HostWindow::embed(VnmWindowHandle handle) {
    QWidget* w = QWidget::find(WId(handle));
    if (!w && QGuiApplication::platformName() == QLatin1String("xcb")) {
        // A window of another process: X11 lets a container adopt it.
        if (QWindow* foreign = QWindow::fromWinId(WId(handle)))
            w = QWidget::createWindowContainer(foreign, taskArea_);
    }
    if (!w) return;
    w->setParent(taskArea_, Qt::Widget);
    taskArea_->layout()->addWidget(w);
    w->show();
    w->installEventFilter(this);
    embedded_ = w;
}

void HostWindow::forwardSize() {
    if (module_) module_->resize(taskArea_->height(), taskArea_->width());
}

void HostWindow::closeTask() {
    endTask(true);
}

void HostWindow::endTask(bool formMayRefuse) {
    if (!module_ || closing_) return;
    closing_ = true;
    // The form closes first: its close handlers run, and a form that refuses (a run it will not
    // leave) keeps the task open.
    if (embedded_ && !embedded_->isHidden() && !embedded_->close() && formMayRefuse) {
        closing_ = false;
        return;
    }
    if (embedded_) {
        embedded_->removeEventFilter(this);
        taskArea_->layout()->removeWidget(embedded_);
        // The window goes back to the module, which frees it.
        embedded_->setParent(nullptr);
    }
    embedded_ = nullptr;
    module_->close();
    module_.reset();
    closing_ = false;
    emptyLabel_->show();
    closeTaskAction_->setEnabled(false);
    setWindowTitle(kTitle);
    statusBar()->showMessage(QStringLiteral("Tarea cerrada: %1").arg(moduleName_));
    emit taskClosed();
    if (std::exchange(closeAfterTask_, false))
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool HostWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == taskArea_ && event->type() == QEvent::Resize) {
        forwardSize();
    } else if (watched == embedded_ && event->type() == QEvent::Close && !closing_) {
        // The module closed its own window: the task ends once that call has returned.
        QMetaObject::invokeMethod(this, &HostWindow::closeTask, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

void HostWindow::closeEvent(QCloseEvent* event) {
    closeTask();
    if (hasTask()) {
        // A form that first ends its run (it asked) closes later; then the host follows it.
        closeAfterTask_ = true;
        event->ignore();
    } else {
        event->accept();
    }
}

QString HostWindow::aboutText() {
    QString text =
        QStringLiteral("VeltrA, programa anfitrión %1\n").arg(QCoreApplication::applicationVersion());
    LoadedModule probe;
    LoadedModule* m = module_.get();
    QString name = moduleName_;
    if (!m && !modules_.isEmpty() && probe.open(modules_.first().library)) {
        m = &probe;
        name = modules_.first().name;
    }
    if (!m) return text + QStringLiteral("\nNo hay procesos instalados.");
    const LoadedModule::Identity id = m->identity();
    text += QStringLiteral("\nProceso: %1\nServidor (.NET): %2\nNombre del servidor: %3\nClave pública: %4")
                .arg(name, id.guidNet, id.nameNet, id.publicKeyToken);
    return text;
}

QMessageBox* HostWindow::aboutBox() {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Acerca de"), aboutText(),
                                QMessageBox::Ok, this);
    box->button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // wide enough for the class identifier on one line
    box->setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { min-width: 420px; }"));
    return box;
}

void HostWindow::showAbout() {
    aboutBox()->exec();
}

}  // namespace veltra_host
