#pragma once
// The alert archive's table in the log database, shared by the console's archive writer and the
// log analysis program. SQLite keeps date-times as ISO 8601 text ("yyyy-MM-ddTHH:mm:ss"),
// PostgreSQL as timestamp; both compare and sort as date-times.
//
// Besides the alert's own fields the table keeps two derived columns that the analysis filters
// need: `severity` (the low bits of `groups`) and `src_num`/`dst_num` (the addresses as unsigned
// numbers in host order, so that a CIDR filter is a range over an index). "groups" is quoted
// everywhere: it is a keyword in both dialects.

namespace lk::AlertArchiveSchema {

inline constexpr const char* kTable = "alerts";

// Column order of the insert statement; values are always bound.
inline constexpr const char* kColumns[] = {
    "received", "logdate",    "console", "detector",     "detector_type", "rule_id",
    "event",    "\"groups\"", "actions", "action_state", "count",         "severity",
    "src",      "src_port",   "dst",     "dst_port",     "src_mac",       "dst_mac",
    "src_num",  "dst_num",    "raw",     "filtered"};

inline constexpr const char* kCreateSqlite =
    "CREATE TABLE IF NOT EXISTS alerts ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, received TEXT NOT NULL, logdate TEXT NOT NULL, "
    "console TEXT NOT NULL, detector TEXT NOT NULL, detector_type INTEGER NOT NULL, "
    "rule_id INTEGER NOT NULL, event TEXT NOT NULL, \"groups\" INTEGER NOT NULL, "
    "actions INTEGER NOT NULL, action_state INTEGER NOT NULL, count INTEGER NOT NULL, "
    "severity INTEGER NOT NULL, src TEXT NOT NULL, src_port INTEGER NOT NULL, "
    "dst TEXT NOT NULL, dst_port INTEGER NOT NULL, src_mac TEXT NOT NULL, "
    "dst_mac TEXT NOT NULL, src_num INTEGER NOT NULL, dst_num INTEGER NOT NULL, raw BLOB, "
    "filtered INTEGER NOT NULL)";

inline constexpr const char* kCreatePostgres =
    "CREATE TABLE IF NOT EXISTS alerts ("
    "id BIGSERIAL PRIMARY KEY, received TIMESTAMP NOT NULL, logdate TIMESTAMP NOT NULL, "
    "console TEXT NOT NULL, detector TEXT NOT NULL, detector_type INTEGER NOT NULL, "
    "rule_id BIGINT NOT NULL, event TEXT NOT NULL, \"groups\" BIGINT NOT NULL, "
    "actions BIGINT NOT NULL, action_state BIGINT NOT NULL, count BIGINT NOT NULL, "
    "severity INTEGER NOT NULL, src TEXT NOT NULL, src_port INTEGER NOT NULL, "
    "dst TEXT NOT NULL, dst_port INTEGER NOT NULL, src_mac TEXT NOT NULL, "
    "dst_mac TEXT NOT NULL, src_num BIGINT NOT NULL, dst_num BIGINT NOT NULL, raw BYTEA, "
    "filtered INTEGER NOT NULL)";

// The same indexes on both back ends: the newest-first history (keyset on logdate, id) and its
// filters. The retention sweep needs none of its own: ids rise with `received`, so the oldest
// rows are the first ones by id.
inline constexpr const char* kIndexes[] = {
    "CREATE INDEX IF NOT EXISTS alerts_logdate ON alerts (logdate, id)",
    "CREATE INDEX IF NOT EXISTS alerts_src ON alerts (src_num, logdate)",
    "CREATE INDEX IF NOT EXISTS alerts_dst ON alerts (dst_num, logdate)",
    "CREATE INDEX IF NOT EXISTS alerts_rule ON alerts (rule_id, logdate)",
    "CREATE INDEX IF NOT EXISTS alerts_detector ON alerts (detector, logdate)"};

// Indexes that earlier versions made and that no query uses any more: each costs every insert.
inline constexpr const char* kDroppedIndexes[] = {"DROP INDEX IF EXISTS alerts_received"};

} // namespace lk::AlertArchiveSchema
