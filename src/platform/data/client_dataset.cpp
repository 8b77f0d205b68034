#include "platform/data/client_dataset.h"

#include "platform/data/client_dataset_impl.h"
#include "platform/data/data_source.h"
#include "platform/data/packet_cbor.h"
#include "platform/data/packet_xml.h"
#include "platform/error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace veltra::data {

namespace msg {
QString fieldNotFound(const QString& name) {
    return QStringLiteral("Field '%1' not found").arg(name);
}
QString closed() {
    return QStringLiteral("Cannot perform this operation on a closed dataset");
}
QString open() {
    return QStringLiteral("Cannot perform this operation on an open dataset");
}
QString empty() {
    return QStringLiteral("Cannot perform this operation on an empty dataset");
}
QString notEditing() {
    return QStringLiteral("Dataset not in edit or insert mode");
}
QString readOnlyDataSet() {
    return QStringLiteral("Cannot modify a read-only dataset");
}
QString noProvider() {
    return QStringLiteral("Missing data provider or data packet");
}
}  // namespace msg

ClientDataSet::ClientDataSet() : d_(std::make_unique<Impl>()) {}

ClientDataSet::~ClientDataSet() {
    for (DataSource* ds : std::vector<DataSource*>(dataSources_)) ds->datasetGone();
}

ClientDataSet& ClientDataSet::setName(const QString& v) {
    name_ = v;
    return *this;
}
ClientDataSet& ClientDataSet::setRemoteServer(IProvider* provider) {
    provider_ = provider;
    return *this;
}
ClientDataSet& ClientDataSet::setProviderName(const QString& v) {
    providerName_ = v;
    return *this;
}
ClientDataSet& ClientDataSet::setReadOnly(bool v) {
    readOnly_ = v;
    return *this;
}
ClientDataSet& ClientDataSet::setLogChanges(bool v) {
    logChanges_ = v;
    return *this;
}

ClientDataSet& ClientDataSet::setCommandText(const QString& v) {
    commandText_ = v;
    Close();
    return *this;
}

void ClientDataSet::checkActive() const {
    if (state_ == dsInactive) throw EDatabaseError(msg::closed());
}

// ---- opening and closing ------------------------------------------------------------------

void ClientDataSet::Open() {
    if (Active()) return;
    if (BeforeOpen) BeforeOpen(*this);
    if (!provider_ || providerName_.isEmpty()) throw EDatabaseError(msg::noProvider());
    openOn(provider_->getRecords(providerName_, commandText_, params_.toParamValues()));
}

void ClientDataSet::openOn(Packet&& packet) {
    const int n = packet.fields.size();
    for (int i = 0; i < packet.rows.size(); ++i)
        if (packet.rows[i].size() != n)
            throw EDatabaseError(QStringLiteral("Invalid data packet: row %1 has %2 values for %3 fields")
                                     .arg(i + 1)
                                     .arg(packet.rows[i].size())
                                     .arg(n));
    if (packet.isDelta() && packet.rowStatus.size() != packet.rows.size())
        throw EDatabaseError(QStringLiteral("Invalid data packet: %1 row statuses for %2 rows")
                                 .arg(packet.rowStatus.size())
                                 .arg(packet.rows.size()));

    auto d = std::make_unique<Impl>();
    d->fields = packet.fields;
    d->layout = std::make_unique<RecordLayout>(d->fields);
    d->rows.reserve(packet.rows.size());
    for (int i = 0; i < packet.rows.size(); ++i) {
        const RowStatus st = packet.isDelta() ? packet.rowStatus[i] : RowStatus::Unmodified;
        if (st == RowStatus::Modified) {
            // the new values of the record whose Original row came just before
            if (d->rows.empty() || d->rows.back().status != RowStatus::Original)
                throw EDatabaseError(
                    QStringLiteral("Invalid data packet: a modified row without its original"));
            RowEntry& e = d->rows.back();
            VariantArray values = d->layout->decode(e.data);
            for (int c = 0; c < n; ++c)
                if (!packet.rows[i][c].isUnassigned()) values[c] = packet.rows[i][c];
            e.original = e.data;
            e.data = d->arena.keep(d->layout->encode(values));
            e.status = RowStatus::Modified;
            packet.rows[i].clear();
            continue;
        }
        RowEntry e;
        e.data = d->arena.keep(d->layout->encode(packet.rows[i]));
        e.status = st;
        packet.rows[i].clear();  // keeps the peak of a large load low
        d->rows.push_back(std::move(e));
    }
    install(std::move(d));
}

void ClientDataSet::install(std::unique_ptr<Impl> d) {
    for (auto& e : d->rows)
        if (e.status == RowStatus::Original)
            e.status = RowStatus::Unmodified;  // an original without its change
    d->recount();
    d->natural.resize(d->rows.size());
    for (int i = 0; i < int(d->rows.size()); ++i) d->natural[i] = i;

    // the definitions follow the packet, keeping what the caller declared for each name
    FieldDefs defs;
    for (const auto& pf : d->fields) {
        FieldDef def = FieldDef::fromPacketField(pf);
        if (const FieldDef* old = fieldDefs_.Find(pf.name)) {
            def.DisplayLabel = old->DisplayLabel;
            def.Visible = old->Visible;
            def.Tag = old->Tag;
            def.DisplayWidth = old->DisplayWidth;
            def.DisplayFormat = old->DisplayFormat;
            def.EditFormat = old->EditFormat;
            def.ReadOnly = def.ReadOnly || old->ReadOnly;
            if (old->Size > 0 && def.Size == 0) def.Size = old->Size;
        }
        defs.Add(def);
    }

    std::unique_ptr<Impl> previous = std::move(d_);
    d_ = std::move(d);
    FieldDefs previousDefs = fieldDefs_;
    fieldDefs_ = defs;
    try {
        bindFields();
        if (!indexFieldNames_.isEmpty()) d_->indexColumns = keyColumns(indexFieldNames_);
        if (filtered_ && !filterText_.trimmed().isEmpty())
            d_->filter = std::make_unique<FilterExpression>(
                filterText_, *d_->layout, [this](const QString& name) { return d_->column(name); },
                filterOptions_.caseInsensitive, !filterOptions_.noPartialCompare);
    } catch (...) {
        std::erase_if(fields_, [](const auto& f) { return !f->Persistent(); });
        d_ = std::move(previous);
        fieldDefs_ = previousDefs;
        throw;
    }
    state_ = dsBrowse;
    modified_ = false;
    rebuildView(-1);
    d_->cur = d_->view.empty() ? -1 : 0;
    resetCursorFlags();
    bof_ = true;
    calcFields();
    dataEvent(DataSource::ActiveChanged);
    if (AfterOpen) AfterOpen(*this);
    if (AfterScroll) AfterScroll(*this);
}

void ClientDataSet::bindFields() {
    std::erase_if(fields_, [](const auto& f) { return !f->Persistent(); });
    int calcSlots = 0;
    if (fields_.empty()) {
        for (const auto& def : fieldDefs_.items()) {
            auto f = std::make_unique<Field>(*this, def, false);
            f->column_ = d_->column(def.Name);
            fields_.push_back(std::move(f));
        }
    } else {
        for (auto& f : fields_) {
            if (f->Kind() == FieldKind::Data) {
                const int col = d_->column(f->FieldName());
                if (col < 0) throw EDatabaseError(msg::fieldNotFound(f->FieldName()));
                f->column_ = col;
                f->def_.DataType = d_->fields[col].type;
                if (d_->fields[col].size > 0) f->def_.Size = d_->fields[col].size;
            } else {
                f->column_ = calcSlots++;
            }
        }
    }
    d_->calc = VariantArray(calcSlots, Variant::null());
}

void ClientDataSet::CreateDataSet() {
    if (Active()) throw EDatabaseError(msg::open());
    FieldDefs defs = fieldDefs_;
    if (defs.isEmpty())
        for (const auto& f : fields_)
            if (f->Kind() == FieldKind::Data) defs.Add(f->Def());
    Packet p;
    for (const auto& def : defs.items())
        if (def.Kind == FieldKind::Data) p.fields.push_back(def.toPacketField());
    if (p.fields.isEmpty()) throw EDatabaseError(QStringLiteral("No fields defined. Cannot create dataset"));
    if (BeforeOpen) BeforeOpen(*this);
    fieldDefs_ = defs;
    openOn(std::move(p));
}

void ClientDataSet::EmptyDataSet() {
    checkActive();
    cancelSilently();
    d_->rows.clear();
    d_->natural.clear();
    d_->changes = 0;
    d_->arena.clear();
    rebuildView(-1);
    resetCursorFlags();
    calcFields();
    dataEvent(DataSource::DataSetChanged);
}

void ClientDataSet::Close() {
    if (!Active()) return;
    if (BeforeClose) BeforeClose(*this);
    cancelSilently();
    state_ = dsInactive;
    d_ = std::make_unique<Impl>();
    std::erase_if(fields_, [](const auto& f) { return !f->Persistent(); });
    for (auto& f : fields_) f->column_ = -1;
    bof_ = eof_ = true;
    modified_ = false;
    dataEvent(DataSource::ActiveChanged);
    if (AfterClose) AfterClose(*this);
}

// ---- fields ------------------------------------------------------------------------------

Field& ClientDataSet::AddField(const FieldDef& def) {
    if (Active()) throw EDatabaseError(msg::open());
    if (FindField(def.Name)) throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(def.Name));
    fields_.push_back(std::make_unique<Field>(*this, def, true));
    return *fields_.back();
}

void ClientDataSet::ClearFields() {
    if (Active()) throw EDatabaseError(msg::open());
    fields_.clear();
}

Field* ClientDataSet::FindField(const QString& name) const {
    const QString n = name.trimmed();
    for (const auto& f : fields_)
        if (f->FieldName().compare(n, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

Field& ClientDataSet::FieldByName(const QString& name) const {
    if (Field* f = FindField(name)) return *f;
    throw EDatabaseError(msg::fieldNotFound(name));
}

QStringList ClientDataSet::FieldNames() const {
    QStringList out;
    for (const auto& f : fields_) out << f->FieldName();
    return out;
}

Variant ClientDataSet::FieldValues(const QString& names) const {
    const QStringList list = names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (list.size() == 1) return FieldByName(list[0]).Value();
    VariantArray out;
    for (const auto& n : list) out.push_back(FieldByName(n).Value());
    return Variant(out);
}

// ---- packets and files ---------------------------------------------------------------------

Packet ClientDataSet::Data() const {
    Packet p;
    if (!Active()) return p;
    p.fields = d_->fields;
    const bool withStatus = ChangeCount() > 0;
    const RecordLayout& L = *d_->layout;
    p.rows.reserve(int(d_->natural.size()));
    for (int r : d_->natural) {
        const RowEntry& e = d_->rows[r];
        if (e.dead) continue;
        if (e.status == RowStatus::Modified) {
            p.rows.push_back(L.decode(e.original));
            p.rowStatus.push_back(RowStatus::Original);
            VariantArray now = L.decode(e.data);
            const VariantArray before = L.decode(e.original);
            for (int c = 0; c < now.size(); ++c)
                if (now[c].identical(before[c])) now[c] = Variant();
            p.rows.push_back(std::move(now));
            p.rowStatus.push_back(RowStatus::Modified);
            continue;
        }
        p.rows.push_back(L.decode(e.data));
        p.rowStatus.push_back(e.status);
    }
    if (!withStatus) p.rowStatus.clear();
    return p;
}

void ClientDataSet::setData(const Packet& packet) {
    Close();
    if (BeforeOpen) BeforeOpen(*this);
    openOn(Packet(packet));
}

void ClientDataSet::setDataFrom(const ClientDataSet& other) {
    if (&other == this) return;
    if (!other.Active()) {
        setData(Packet());
        return;
    }
    Close();
    if (BeforeOpen) BeforeOpen(*this);
    auto d = std::make_unique<Impl>();
    d->fields = other.d_->fields;
    d->layout = std::make_unique<RecordLayout>(d->fields);
    d->rows.reserve(other.d_->natural.size());
    // in the natural order, as Data() lists them; the records are copied as they are stored
    for (int r : other.d_->natural) {
        const RowEntry& e = other.d_->rows[r];
        if (e.dead) continue;
        RowEntry copy;
        copy.data = d->arena.keep(e.data);
        if (e.status == RowStatus::Modified) copy.original = d->arena.keep(e.original);
        copy.status = e.status;
        d->rows.push_back(std::move(copy));
    }
    install(std::move(d));
}

QString ClientDataSet::XMLData() const {
    if (!Active()) return QString();
    return packetToXml(Data());
}

void ClientDataSet::setXMLData(const QString& xml) {
    setData(packetFromXml(xml));
}

void ClientDataSet::SaveToFile(const QString& fileName) const {
    checkActive();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    const bool xml = QFileInfo(fileName).suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0;
    file.write(xml ? packetToXmlBytes(Data()) : encodePacket(Data()));
    if (!file.commit())
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
}

void ClientDataSet::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    // the packet's first byte tells the two forms apart: XML starts with '<' or a BOM
    const QByteArray head = bytes.left(16).trimmed();
    const bool xml = head.startsWith('<') || head.startsWith("\xEF\xBB\xBF");
    setData(xml ? packetFromXmlBytes(bytes) : decodePacket(bytes));
}

// ---- data-aware controls --------------------------------------------------------------------

void ClientDataSet::DisableControls() {
    ++disableCount_;
}

void ClientDataSet::EnableControls() {
    if (disableCount_ == 0) return;
    if (--disableCount_ > 0) return;
    if (pendingChanged_) {
        pendingChanged_ = false;
        dataEvent(DataSource::StateChanged);
        dataEvent(Active() ? DataSource::DataSetChanged : DataSource::ActiveChanged);
    }
}

void ClientDataSet::dataEvent(int kind, Field* field) {
    if (disableCount_ > 0 && kind != DataSource::UpdateData) {
        pendingChanged_ = true;
        return;
    }
    for (DataSource* ds : std::vector<DataSource*>(dataSources_)) ds->notify(kind, field);
}

void ClientDataSet::attach(DataSource* ds) {
    if (std::find(dataSources_.begin(), dataSources_.end(), ds) == dataSources_.end())
        dataSources_.push_back(ds);
}

void ClientDataSet::detach(DataSource* ds) {
    std::erase(dataSources_, ds);
}

}  // namespace veltra::data
