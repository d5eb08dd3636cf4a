#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

namespace sv {

// One record of the session log: a piece of a recorded TCP session as a detector sent it,
// or whatever else the log holds at that place.
struct SessionRecord {
    qint64 offset = 0;          // where the record starts in the file
    QString element;            // "session"; "malformedrecord" for a body the writer kept escaped
    std::optional<qint64> time; // seconds since 1970 of the detector's clock
    QString detector;           // empty when the record does not name its detector
    QString source;             // address
    QString destination;
    int sourcePort = -1; // -1: none given
    int destinationPort = -1;
    std::optional<quint64> sequence;
    QByteArray data; // the session bytes (for other records, the record as stored)
    QString text;    // the data as GBK text
    QString note;    // what is odd about the record, empty when nothing
};

} // namespace sv
