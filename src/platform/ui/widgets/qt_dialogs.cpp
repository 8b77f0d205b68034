#include "platform/ui/widgets/qt_dialogs.h"

#include "platform/ui/application.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QTranslator>
#include <QTreeView>
#include <algorithm>

namespace veltra::ui {

namespace {

// A custom message has no icon, and so does a value outside the listed ones.
QMessageBox::Icon iconOf(TMsgDlgType type) {
    switch (type) {
        case mtWarning:
            return QMessageBox::Warning;
        case mtError:
            return QMessageBox::Critical;
        case mtInformation:
            return QMessageBox::Information;
        case mtConfirmation:
            return QMessageBox::Question;
        case mtCustom:
            break;
    }
    return QMessageBox::NoIcon;
}

// The role affects where the system places a button and not what it answers; MessageBox identifies
// buttons by pointer.
QMessageBox::ButtonRole roleOf(TMsgDlgBtn b) {
    switch (b) {
        case mbYes:
        case mbYesToAll:
            return QMessageBox::YesRole;
        case mbNo:
        case mbNoToAll:
            return QMessageBox::NoRole;
        case mbOK:
        case mbAll:
            return QMessageBox::AcceptRole;
        case mbCancel:
        case mbClose:
            return QMessageBox::RejectRole;
        case mbAbort:
            return QMessageBox::DestructiveRole;
        case mbHelp:
            return QMessageBox::HelpRole;
        case mbRetry:
        case mbIgnore:
            return QMessageBox::ActionRole;
    }
    return QMessageBox::ActionRole;
}

// Platform texts break lines with a lone carriage return.
QString forWidgets(QString text) {
    // Pairs are replaced before lone carriage returns, or "\r\n" would show as an empty extra
    // line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// A line that names a file or folder is never broken inside: the message box would cut the path
// at its separators. Such a text goes as rich text with those lines kept whole.
bool namesPath(const QString& line) {
    static const QRegularExpression path(QStringLiteral("[/\\\\][^\\s/\\\\]+[/\\\\]"));
    return path.match(line).hasMatch();
}

QString withWholePaths(const QString& text, bool& rich) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    rich = std::any_of(lines.cbegin(), lines.cend(), namesPath);
    if (!rich) return text;
    // each line a block of its own: a block's nowrap is what the text layout keeps whole
    QString out;
    for (const QString& l : lines)
        out += (namesPath(l) ? QStringLiteral("<div style=\"white-space:pre\">") : QStringLiteral("<div>")) +
               (l.isEmpty() ? QStringLiteral("&nbsp;") : l.toHtmlEscaped()) + QStringLiteral("</div>");
    return out;
}

// The folder a picker opens in when the caller names none: the last one chosen in this program,
// else the user's documents.
QString& lastFolder() {
    static QString folder;
    return folder;
}

QString startFolder(const QString& given) {
    if (!given.isEmpty()) return given;
    if (!lastFolder().isEmpty() && QDir(lastFolder()).exists()) return lastFolder();
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(docs).exists() ? docs : QDir::homePath();
}

void remember(const QString& chosen, bool isFolder) {
    if (!chosen.isEmpty()) lastFolder() = isFolder ? chosen : QFileInfo(chosen).absolutePath();
}

// Alt and the first letter of a button's caption press it, when no other button starts with it.
void altLetters(QMessageBox& box) {
    QHash<QChar, int> count;
    auto letterOf = [](const QString& caption) {
        const QString plain = caption.normalized(QString::NormalizationForm_D);
        return plain.isEmpty() ? QChar() : plain[0].toUpper();
    };
    for (QAbstractButton* b : box.buttons()) count[letterOf(b->text())]++;
    for (QAbstractButton* b : box.buttons()) {
        const QChar c = letterOf(b->text());
        if (c.isLetter() && count.value(c) == 1) b->setShortcut(QKeySequence(Qt::ALT | Qt::Key(c.unicode())));
    }
}

// A short message in a box narrower than its caption: the window manager cuts the caption
// ("Vir…vez"). The box is made as wide as the caption in a bold title font, with room for the
// title bar's icon and buttons.
void anchoParaTitulo(QMessageBox& box) {
    QFont titulo = box.font();
    titulo.setBold(true);
    const int ancho = QFontMetrics(titulo).horizontalAdvance(box.windowTitle()) + kMargenBarraTitulo;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(ancho, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                      0, 1, grid->columnCount());
}

QString startPath(const FileDialogOptions& o) {
    if (QFileInfo(o.fileName).isAbsolute()) return o.fileName;
    const QString dir = startFolder(o.initialDir);
    return o.fileName.isEmpty() ? dir : QDir(dir).filePath(o.fileName);
}

// Texts of Qt's file dialogs that Debian's qtbase_es.qm lacks: the type of a folder and of a
// drive come from the icon provider, whose context the catalogue has no entries for.
class TraduccionesPropias : public QTranslator {
  public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* /*disambiguation*/,
                      int /*n*/) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return QString();
        if (qstrcmp(source, "Folder") == 0 || qstrcmp(source, "File Folder") == 0)
            return QStringLiteral("Carpeta");
        if (qstrcmp(source, "Drive") == 0) return QStringLiteral("Unidad");
        return QString();
    }
};

// The file list's dates as the suite writes them ("dd/MM/yyyy HH:mm") and its files' types in
// Spanish, whatever the system's locale: the model's own are the system's, English under LANG=C
// ("Plain text document"), and long dates cut in their column.
class ColumnasDelSelector : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;
    static constexpr int kColumnaTipo = 2;
    static constexpr int kColumnaFecha = 3;
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && (index.column() == kColumnaFecha || index.column() == kColumnaTipo))
            if (auto* fs = qobject_cast<QFileSystemModel*>(sourceModel())) {
                const QModelIndex fuente = mapToSource(index);
                if (index.column() == kColumnaFecha) {
                    const QDateTime t = fs->lastModified(fuente);
                    return t.isValid() ? t.toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
                }
                if (!fs->isDir(fuente)) {
                    const QString extension = fs->fileInfo(fuente).suffix().toUpper();
                    return extension.isEmpty() ? QStringLiteral("Archivo")
                                               : QStringLiteral("Archivo ") + extension;
                }
            }
        return QIdentityProxyModel::data(index, role);
    }
};

// Every column of the detail view shows its title whole at the dialog's default size: size, type
// and date as wide as their titles or their usual values, the name taking the rest.
void columnasEnteras(QFileDialog& d) {
    auto* view = d.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || !view->model()) return;
    QHeaderView* h = view->header();
    const QFontMetrics fm = h->fontMetrics();
    const int margen = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) +
                       h->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h) + 8;
    const QString muestras[] = {QString(), QStringLiteral("1.023,9 KiB"), QStringLiteral("Archivo XLSX"),
                                QStringLiteral("00/00/0000 00:00")};
    h->setStretchLastSection(false);
    for (int c = 1; c < h->count() && c < 4; ++c) {
        const QString titulo = view->model()->headerData(c, Qt::Horizontal).toString();
        h->setSectionResizeMode(c, QHeaderView::Interactive);
        h->resizeSection(c,
                         std::max(fm.horizontalAdvance(titulo), fm.horizontalAdvance(muestras[c])) + margen);
    }
    h->setSectionResizeMode(0, QHeaderView::Stretch);
}

// A picker of Qt's own, in Spanish and with its columns whole.
void prepararSelector(QFileDialog& d) {
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setProxyModel(new ColumnasDelSelector(&d));
    columnasEnteras(d);
}

// Ties the two notifications to a scope, so that the end is announced on every way out, early
// returns and exceptions included. Declare it before running the dialog.
class ModalScope {
  public:
    ModalScope() { application().notifyModalBegin(); }
    ~ModalScope() { application().notifyModalEnd(); }
};

// Appends the extension only to a name without a suffix: "notes" with "txt" gives "notes.txt",
// while "notes.v2" is kept. An empty name stays empty.
QString withDefaultExt(QString name, const QString& ext) {
    if (!name.isEmpty() && !ext.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + ext;
    return name;
}

}  // namespace

QtDialogs::QtDialogs(QWidget* parent) : parent_(parent) {}

QtDialogs& QtDialogs::setParent(QWidget* parent) {
    parent_ = parent;
    return *this;
}

QWidget* QtDialogs::owner() const {
    // The guarded pointer turns null once the window is destroyed, and dialogs then fall back to
    // the active window, which may itself be null.
    return parent_ ? parent_.data() : QApplication::activeWindow();
}

QString QtDialogs::qtFilter(const QString& platformFilter) {
    const QStringList parts = platformFilter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString a = parts[i].trimmed(), b = parts[i + 1].trimmed();
        // pairs come as description|patterns, but some callers write them the other way round
        if (a.contains(QLatin1Char('*')) && !b.contains(QLatin1Char('*'))) std::swap(a, b);
        QString patterns = b;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // a description that already names its patterns keeps them once
        const QString named = QStringLiteral(" (") + patterns + QLatin1Char(')');
        out << (a.endsWith(named) ? a : a + named);
    }
    if (out.isEmpty() && !platformFilter.trimmed().isEmpty()) out << platformFilter.trimmed();
    return out.join(QStringLiteral(";;"));
}

TModalResult QtDialogs::MessageDlg(const QString& msg, TMsgDlgType type, TMsgDlgButtons buttons) {
    return MessageBox(msg, systemText(typeCaption(type)), type, buttons);
}

TModalResult QtDialogs::MessageBox(const QString& text, const QString& caption, TMsgDlgType type,
                                   TMsgDlgButtons buttons) {
    bool rich = false;
    const QString shown = withWholePaths(forWidgets(text), rich);
    QMessageBox box(iconOf(type), caption.isEmpty() ? application().Title() : caption, shown,
                    QMessageBox::NoButton, owner());
    if (rich) box.setTextFormat(Qt::RichText);
    QHash<QAbstractButton*, TMsgDlgBtn> byButton;
    const TMsgDlgBtn def = defaultButton(buttons);
    if (!buttons) buttons = def;
    for (TMsgDlgBtn b : kAllButtons) {
        if (!buttons.testFlag(b)) continue;
        QPushButton* pb = box.addButton(systemText(buttonCaption(b)), roleOf(b));
        byButton.insert(pb, b);
        if (b == def) box.setDefaultButton(pb);
        if (b == mbCancel) box.setEscapeButton(pb);
    }
    altLetters(box);
    anchoParaTitulo(box);
    ModalScope modal;
    box.exec();
    auto it = byButton.constFind(box.clickedButton());
    // closing the window answers as cancel does on the platform
    return it != byButton.cend() ? modalResultOf(*it) : mrCancel;
}

void QtDialogs::ShowMessage(const QString& msg) {
    MessageBox(msg, application().Title(), mtCustom, mbOK);
}

bool QtDialogs::InputQuery(const QString& caption, const QString& prompt, QString& value) {
    QInputDialog dlg(owner());
    dlg.setWindowTitle(caption);
    dlg.setLabelText(forWidgets(prompt));
    dlg.setTextValue(value);
    dlg.setOkButtonText(systemText(buttonCaption(mbOK)));
    dlg.setCancelButtonText(systemText(buttonCaption(mbCancel)));
    ModalScope modal;
    if (dlg.exec() != QDialog::Accepted) return false;
    value = dlg.textValue();
    return true;
}

namespace {

// What the clerk chose in a picker, empty when cancelled.
QString elegido(QFileDialog& d) {
    prepararSelector(d);
    ModalScope modal;
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return QString();
    return d.selectedFiles().constFirst();
}

}  // namespace

bool QtDialogs::SelectDirectory(const QString& caption, const QString& root, QString& directory) {
    QFileDialog d(owner(), caption, startFolder(directory.isEmpty() ? root : directory));
    d.setFileMode(QFileDialog::Directory);
    d.setOption(QFileDialog::ShowDirsOnly);
    const QString chosen = elegido(d);
    if (chosen.isEmpty()) return false;
    remember(chosen, true);
    directory = chosen;
    return true;
}

bool QtDialogs::OpenFile(const FileDialogOptions& o, QString& fileName) {
    QFileDialog d(owner(), o.title, startPath(o), qtFilter(o.filter));
    d.setFileMode(QFileDialog::ExistingFile);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    const QString chosen = elegido(d);
    if (chosen.isEmpty()) return false;
    remember(chosen, false);
    fileName = chosen;
    return true;
}

bool QtDialogs::SaveFile(const FileDialogOptions& o, QString& fileName) {
    QFileDialog d(owner(), o.title, startPath(o), qtFilter(o.filter));
    d.setFileMode(QFileDialog::AnyFile);
    d.setAcceptMode(QFileDialog::AcceptSave);
    const QString chosen = elegido(d);
    if (chosen.isEmpty()) return false;
    remember(chosen, false);
    fileName = withDefaultExt(chosen, o.defaultExt);
    return true;
}

bool instalarTraduccionesQt() {
    static QTranslator* instalado = nullptr;
    if (instalado) return true;
    if (!qApp) return false;
    auto* t = new QTranslator(qApp);
    // Qt's own dialogs (the pickers, the input box) speak the suite's language
    if (!t->load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    // Not a child of the application: a module that carries this code may be unloaded before the
    // application ends, and the translator goes (and uninstalls itself) with it.
    static TraduccionesPropias propias;
    QCoreApplication::installTranslator(&propias);
    instalado = t;
    return true;
}

}  // namespace veltra::ui
