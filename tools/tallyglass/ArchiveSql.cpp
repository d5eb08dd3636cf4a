/*
 * Builds SQL text and its ordered bound values for reading the alerts archive and the system log,
 * choosing date handling and case-insensitive matching by the back-end kind. Each filter field
 * becomes one condition in Conditions, which keeps condition texts and values in the same order so
 * the placeholders line up. Where feeds Page and Summary, which append their ordering and limits
 * after it. Dates go out through DateParam and DateValue and are read back as text through DateKey
 * and DateFromText.
 */
#include "tallyglass/ArchiveSql.h"

#include "logging/AlertArchiveSchema.h"

#include <QStringList>

namespace tallyglass {

namespace {

using Kind = lk::DbTarget::Kind;

// A LIKE pattern that finds `word` anywhere, its own wildcards taken literally.
QString ContainsPattern(const QString& word) {
    // Wraps the word in two percent signs and puts a backslash before each backslash, percent and
    // underscore, for the statement's ESCAPE clause: 50%_off becomes %50\%\_off%.
    QString escaped;
    escaped.reserve(word.size() + 2);
    escaped += u'%';
    for (QChar c : word) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    escaped += u'%';
    return escaped;
}

// Collects conditions joined by AND. Values are appended in the order of Add calls, so they match
// the placeholders in the joined text.
class Conditions {
public:
    void Add(const QString& condition, const QVariantList& values = {}) {
        parts_ << condition;
        values_ += values;
    }
    BoundSql Where() const {
        // No conditions give empty text and no values, so appending the result changes nothing.
        if (parts_.isEmpty())
            return {};
        return {QStringLiteral(" WHERE ") + parts_.join(QStringLiteral(" AND ")), values_};
    }

private:
    QStringList parts_;
    QVariantList values_;
};

void Append(BoundSql& to, const BoundSql& part) {
    to.sql += part.sql;
    to.values += part.values;
}

} // namespace

// SQLite compares the ISO text directly; PostgreSQL casts the text so that timestamps, not
// strings, are compared.
QString ArchiveSql::DateParam() const {
    return kind_ == Kind::SQLite ? QStringLiteral("?") : QStringLiteral("CAST(? AS TIMESTAMP)");
}

// PostgreSQL formats the column with microseconds so the text read back binds to exactly the
// stored value; SQLite returns the stored text as it is.
QString ArchiveSql::DateKey(const char* column) const {
    const QString name = QLatin1String(column);
    return kind_ == Kind::SQLite
               ? name
               : QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS.US')").arg(name);
}

QVariant ArchiveSql::DateValue(const QDateTime& when) const {
    return when.toString(kind_ == Kind::SQLite ? QStringLiteral("yyyy-MM-ddTHH:mm:ss")
                                               : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Keeps 19 characters, dropping any fractions, and turns a space at index 10 into T so either back
// end's text parses as ISO. An unparsable text gives an invalid QDateTime.
QDateTime ArchiveSql::DateFromText(const QString& text) {
    QString head = text.left(19);
    if (head.size() > 10 && head.at(10) == u' ')
        head[10] = u'T';
    return QDateTime::fromString(head, Qt::ISODate);
}

QString ArchiveSql::ListColumns() const {
    return QStringLiteral("SELECT id, %1, detector, rule_id, event, severity, src, src_port, dst, "
                          "dst_port, count, filtered FROM %2")
        .arg(DateKey("logdate"), QLatin1String(lk::AlertArchiveSchema::kTable));
}

BoundSql ArchiveSql::Where(const AlertFilter& filter, AddressPlan plan) const {
    Conditions c;
    // The end is inclusive to the second: compare below the next second, which also holds
    // when a writer keeps fractions of seconds.
    if (filter.from)
        c.Add(QStringLiteral("logdate >= ") + DateParam(), {DateValue(*filter.from)});
    // A to time of 12:30:59 binds 12:31:00, so all of that second still matches.
    if (filter.to)
        c.Add(QStringLiteral("logdate < ") + DateParam(), {DateValue(filter.to->addSecs(1))});
    if (filter.severities) {
        QStringList marks;
        QVariantList values;
        // Bit s of the mask selects severity s: a mask of 0b1010 gives severity IN (?,?) bound to
        // 1 and 3.
        for (int s = 0; s <= kMaxSeverity; ++s) {
            if (filter.severities & (1u << s)) {
                marks << QStringLiteral("?");
                values << s;
            }
        }
        c.Add(QStringLiteral("severity IN (%1)").arg(marks.join(u',')), values);
    }
    // A unary plus keeps SQLite from using the column's index for the condition.
    if (filter.src)
        c.Add(plan.srcByTime ? QStringLiteral("+src_num BETWEEN ? AND ?")
                             : QStringLiteral("src_num BETWEEN ? AND ?"),
              {qint64(filter.src->first), qint64(filter.src->last)});
    if (filter.dst)
        c.Add(plan.dstByTime ? QStringLiteral("+dst_num BETWEEN ? AND ?")
                             : QStringLiteral("dst_num BETWEEN ? AND ?"),
              {qint64(filter.dst->first), qint64(filter.dst->last)});
    // Either end may carry the port, so the value is bound twice.
    if (filter.port)
        c.Add(QStringLiteral("(src_port = ? OR dst_port = ?)"),
              {int(*filter.port), int(*filter.port)});
    if (!filter.detector.isEmpty())
        c.Add(QStringLiteral("detector = ?"), {filter.detector});
    if (filter.ruleId)
        c.Add(QStringLiteral("rule_id = ?"), {qint64(*filter.ruleId)});
    // PostgreSQL's LIKE is case-sensitive, so it uses ILIKE; SQLite's LIKE already ignores ASCII
    // case.
    if (!filter.text.isEmpty())
        c.Add(kind_ == Kind::SQLite ? QStringLiteral("event LIKE ? ESCAPE '\\'")
                                    : QStringLiteral("event ILIKE ? ESCAPE '\\'"),
              {ContainsPattern(filter.text)});
    if (filter.hidden != HiddenState::Any)
        c.Add(QStringLiteral("filtered = ?"), {filter.hidden == HiddenState::Hidden ? 1 : 0});
    return c.Where();
}

BoundSql ArchiveSql::Page(const AlertFilter& filter, const PageRequest& request,
                          AddressPlan plan) const {
    BoundSql out{ListColumns(), {}};
    BoundSql where = Where(filter, plan);
    const bool older = request.move == PageMove::Older;
    const bool newer = request.move == PageMove::Newer;
    // Keyset paging: takes rows strictly before (Older) or after (Newer) the key in (logdate, id)
    // order, with the id breaking ties between equal times. Its two values follow the filter's
    // values and precede the limit.
    if (older || newer) {
        where.sql += where.sql.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
        where.sql += QStringLiteral("(logdate, id) %1 (%2, ?)")
                         .arg(older ? QLatin1Char('<') : QLatin1Char('>'))
                         .arg(DateParam());
        where.values << request.key.date << request.key.id;
    }
    Append(out, where);
    // Newer and Oldest take the rows nearest the key or the oldest end, so they sort ascending and
    // come back oldest first. Newest and Older sort descending.
    const bool ascending = newer || request.move == PageMove::Oldest;
    out.sql += ascending ? QStringLiteral(" ORDER BY logdate ASC, id ASC LIMIT ?")
                         : QStringLiteral(" ORDER BY logdate DESC, id DESC LIMIT ?");
    out.values << request.size;
    return out;
}

// The inner LIMIT stops the scan after cap rows: with cap 1000 and 50000 rows in range, the count
// is 1000. The column name is put into the text, not bound.
BoundSql ArchiveSql::RangeRows(const char* column, const AddressRange& range, int cap) const {
    return {QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 WHERE %2 BETWEEN ? AND ? "
                           "LIMIT ?) AS probe")
                .arg(QLatin1String(lk::AlertArchiveSchema::kTable), QLatin1String(column)),
            {qint64(range.first), qint64(range.last), cap}};
}

BoundSql ArchiveSql::Detail(qint64 id) const {
    return {QStringLiteral("SELECT id, %1, %2, console, detector, detector_type, rule_id, event, "
                           "\"groups\", actions, action_state, count, severity, src, src_port, "
                           "dst, dst_port, src_mac, dst_mac, raw, filtered FROM %3 WHERE id = ?")
                .arg(DateKey("received"), DateKey("logdate"),
                     QLatin1String(lk::AlertArchiveSchema::kTable)),
            {id}};
}

std::vector<BoundSql> ArchiveSql::Summary(const AlertFilter& filter, int top) const {
    // Uses the default plan, so no address index is bypassed in the summary.
    const BoundSql where = Where(filter);
    const QString table = QLatin1String(lk::AlertArchiveSchema::kTable);
    // Orders by the count at select position countColumn, highest first, with ties broken by the
    // first column. Each statement repeats the WHERE text and values, then binds top as the limit.
    auto topOf = [&](const QString& columns, const QString& group, int countColumn) {
        BoundSql s{QStringLiteral("SELECT %1, COUNT(*) FROM %2").arg(columns, table), {}};
        Append(s, where);
        s.sql +=
            QStringLiteral(" GROUP BY %1 ORDER BY %2 DESC, 1 LIMIT ?").arg(group).arg(countColumn);
        s.values << top;
        return s;
    };
    // Both back ends give the hour as yyyy-MM-ddTHH: SQLite takes 13 characters of its ISO text,
    // and PostgreSQL formats a literal T.
    const QString hour = kind_ == Kind::SQLite
                             ? QStringLiteral("substr(logdate, 1, 13)")
                             : QStringLiteral("to_char(logdate, 'YYYY-MM-DD\"T\"HH24')");
    BoundSql perHour{QStringLiteral("SELECT %1, COUNT(*) FROM %2").arg(hour, table), {}};
    Append(perHour, where);
    perHour.sql += QStringLiteral(" GROUP BY 1 ORDER BY 1");
    // The order of the vector matches the SummaryPart enumerators.
    return {topOf(QStringLiteral("src"), QStringLiteral("src"), 2),
            topOf(QStringLiteral("dst"), QStringLiteral("dst"), 2),
            topOf(QStringLiteral("rule_id, event"), QStringLiteral("rule_id, event"), 3),
            topOf(QStringLiteral("detector"), QStringLiteral("detector"), 2), perHour};
}

BoundSql ArchiveSql::SysLog(const SysLogFilter& filter, int offset, int limit) const {
    Conditions c;
    if (filter.from)
        c.Add(QStringLiteral("logdate >= ") + DateParam(), {DateValue(*filter.from)});
    if (filter.to)
        c.Add(QStringLiteral("logdate < ") + DateParam(), {DateValue(filter.to->addSecs(1))});
    if (filter.danger)
        c.Add(QStringLiteral("danger = ?"), {*filter.danger});
    if (!filter.text.isEmpty()) {
        const QString like =
            kind_ == Kind::SQLite ? QStringLiteral("LIKE") : QStringLiteral("ILIKE");
        // One pattern is used for three columns, so it is bound three times in placeholder order.
        c.Add(QStringLiteral("(msg %1 ? ESCAPE '\\' OR source %1 ? ESCAPE '\\' OR userinfo %1 ? "
                             "ESCAPE '\\')")
                  .arg(like),
              {ContainsPattern(filter.text), ContainsPattern(filter.text),
               ContainsPattern(filter.text)});
    }
    BoundSql out{QStringLiteral("SELECT %1, danger, source, userinfo, msg FROM syslog")
                     .arg(DateKey("logdate")),
                 {}};
    Append(out, c.Where());
    out.sql += QStringLiteral(" ORDER BY logdate DESC LIMIT ? OFFSET ?");
    // Bound in placeholder order: limit, then offset.
    out.values << limit << offset;
    return out;
}

// Returns no rows even when the table exists, so running it tests only whether the statement can
// run against that table. The name is put into the text unbound.
QString ArchiveSql::Probe(const char* table) {
    return QStringLiteral("SELECT 1 FROM %1 WHERE 1 = 0").arg(QLatin1String(table));
}

} // namespace tallyglass
