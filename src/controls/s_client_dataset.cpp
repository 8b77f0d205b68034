#include "controls/s_client_dataset.h"

#include "platform/error.h"
#include "platform/ui/application.h"

#include <QRegularExpression>

namespace veltra::controls {

using namespace veltra::data;

namespace {
SClientDataSet::ReconcileDialog& reconcileDialog() {
    static SClientDataSet::ReconcileDialog dialog;
    return dialog;
}
}  // namespace

QString SqlLines::Text() const {
    QString out;
    for (const QString& line : lines_) out += line + QStringLiteral("\r\n");
    return out;
}

void SqlLines::setText(const QString& text) {
    QStringList lines;
    if (!text.isEmpty()) {
        static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
        lines = text.split(breaks);
        if (lines.last().isEmpty()) lines.removeLast();  // a final line break ends the last line
    }
    lines_ = lines;
    changed();
}

void SqlLines::Add(const QString& line) {
    lines_ << line;
    changed();
}

void SqlLines::Clear() {
    lines_.clear();
    changed();
}

void SqlLines::Assign(const QStringList& lines) {
    lines_ = lines;
    changed();
}

void SqlLines::EndUpdate() {
    if (updating_ > 0 && --updating_ == 0 && pending_) {
        pending_ = false;
        if (OnChange) OnChange();
    }
}

void SqlLines::changed() {
    if (updating_ > 0) {
        pending_ = true;
        return;
    }
    if (OnChange) OnChange();
}

void SClientDataSet::setReconcileErrorDialog(ReconcileDialog dialog) {
    reconcileDialog() = std::move(dialog);
}

SClientDataSet::SClientDataSet() : FSQL(std::make_unique<SqlLines>()) {
    OnReconcileError = [this](ClientDataSet& ds, const EReconcileError& e, TUpdateKind kind,
                              TReconcileAction& action) { MarloReconcileError(ds, e, kind, action); };
    FSQL->OnChange = [this] { QueryChanged(); };
}

SClientDataSet::~SClientDataSet() {
    FSQL->OnChange = nullptr;
}

ClientDataSet& SClientDataSet::setCommandText(const QString& v) {
    ClientDataSet::setCommandText(v);
    if (FSQL->Text() != v) FSQL->setText(v);
    return *this;
}

void SClientDataSet::QueryChanged() {
    setCommandText(FSQL->Text());
}

SClientDataSet& SClientDataSet::SetSQLQuery(const QStringList& lines) {
    if (lines == FSQL->Strings()) return *this;
    Close();
    FSQL->BeginUpdate();
    FSQL->Assign(lines);
    FSQL->EndUpdate();
    if (CommandText() != FSQL->Text()) setCommandText(FSQL->Text());
    return *this;
}

void SClientDataSet::Loaded() {
    if (!CommandText().isEmpty() && CommandText() != FSQL->Text()) FSQL->setText(CommandText());
}

void SClientDataSet::Post() {
    ClientDataSet::Post();
    ExecuteApplyUpdates();
}

void SClientDataSet::Delete() {
    ClientDataSet::Delete();
    ExecuteApplyUpdates();
}

void SClientDataSet::ExecuteApplyUpdates() {
    if (!FAutoApply || ChangeCount() <= 0) return;
    try {
        ApplyUpdates(-1);
    } catch (const Error& e) {
        throw Error(Name() + QStringLiteral(": ") + e.message());
    } catch (const std::exception& e) {
        // whatever the provider raised, the user learns which dataset failed
        throw Error(Name() + QStringLiteral(": ") + ui::Application::messageOf(e));
    }
}

void SClientDataSet::MarloReconcileError(ClientDataSet& DataSet, const EReconcileError& E,
                                         TUpdateKind UpdateKind, TReconcileAction& Action) {
    if (reconcileDialog()) Action = reconcileDialog()(DataSet, E, UpdateKind);
    // a deleted record is no longer there to correct
    if (Action != raCancel && UpdateKind != ukDelete && !DataSet.IsEmpty()) DataSet.Edit();
}

void SClientDataSet::VeltraReconcileError(ClientDataSet&, const EReconcileError& E, TUpdateKind,
                                          TReconcileAction&) {
    throw Error(E.Message);
}

}  // namespace veltra::controls
