#include "controls/vs_fecha_model.h"

#include "platform/datetime.h"
#include "platform/fmt.h"

namespace veltra::controls {

VsFechaModel::VsFechaModel() : FDataLink(std::make_unique<data::FieldDataLink>()) {}

VsFechaModel::~VsFechaModel() = default;

data::DataSource* VsFechaModel::GetDataSource() const {
    return FDataLink->GetDataSource();
}

VsFechaModel& VsFechaModel::SetDataSource(data::DataSource* ds) {
    FDataLink->setDataSource(ds);
    return *this;
}

QString VsFechaModel::LeerCampo() const {
    return FDataLink->FieldName();
}

VsFechaModel& VsFechaModel::DarCampo(const QString& name) {
    FDataLink->setFieldName(name);
    return *this;
}

data::Field* VsFechaModel::field() const {
    return FDataLink->GetField();
}

void VsFechaModel::ensureShortDateFormat() {
    if (!fmt::settings().shortDateFormat.trimmed().isEmpty()) return;
    fmt::FormatSettings s = fmt::settings();
    s.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    fmt::setSettings(s);
}

QString VsFechaModel::startText() const {
    ensureShortDateFormat();
    QString s;
    if (GetDataSource()) {
        if (data::Field* f = field()) s = f->Text();
    } else {
        s = FFecha;
    }
    s = s.left(255);
    if (s.isEmpty() || s == kFechaUnknown) s = fmt::dateToStr(dt::today());
    return s;
}

void VsFechaModel::store(const QString& result) {
    FFecha = result;
    if (!GetDataSource() || result == kFechaUnknown) return;
    data::Field* f = field();
    data::ClientDataSet* ds = FDataLink->DataSet();
    if (!f || !ds) return;
    if (GetDataSource()->AutoEdit()) {
        if (ds->State() == data::dsBrowse) ds->Edit();
        f->setText(result);
    } else if (ds->State() == data::dsInsert) {
        f->setText(result);
    }
}

void VsFechaModel::choose(const std::function<QString(const QString&)>& picker) {
    const QString start = startText();
    store(picker ? picker(start) : kFechaUnknown);
}

QDate VsFechaModel::calendarDate(const QString& text) {
    dt::TDateTime d = 0;
    if (!fmt::tryStrToDate(text, d)) return dt::toQDate(dt::today());
    return dt::toQDate(d);
}

QString VsFechaModel::dateText(const QDate& date) {
    return fmt::dateToStr(dt::fromQDate(date));
}

}  // namespace veltra::controls
