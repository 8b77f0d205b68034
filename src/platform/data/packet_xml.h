// The XML data packet of the original platform's client datasets: field list with its type names
// (string, string.uni, i2, i4, i8, r8, date, time, dateTime, boolean, bin.hex with SUBTYPE), rows
// as attributes (absent attribute: Null), RowState for the change log, dates as "yyyymmdd" and
// date-times as "yyyymmddThh:nn:ssmmm", memos and blobs in base64. Files written by the original
// load (UTF-8 or, without a valid UTF-8 body, Windows-1252), and what is written loads back equal.
// Pure functions; thread-safe.
#pragma once

#include "platform/data/packet.h"

#include <QByteArray>
#include <QString>

namespace veltra::data {

// Raises veltra::Error naming what is wrong ("Invalid XML data packet: ...").
Packet packetFromXml(const QString& xml);
Packet packetFromXmlBytes(const QByteArray& bytes);
QString packetToXml(const Packet& packet);
QByteArray packetToXmlBytes(const Packet& packet);  // UTF-8

}  // namespace veltra::data
