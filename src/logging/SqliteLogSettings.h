#pragma once
#include <QtGlobal>

class QSqlDatabase;

namespace lk {

// How the log database's writer sets up a SQLite connection. Alerts land in five indexes at
// once; pages of 16 KiB halve the page splits and page look-ups of 4 KiB ones for rows of this
// size, and a page cache that holds the indexes' working set spares most reads and writes.
// Readers (the analysis program) never block the writer (WAL), and a commit waits for the disk
// only at checkpoints (synchronous NORMAL: an application crash loses nothing committed).
class SqliteLogSettings {
public:
    static constexpr int kPageSize = 16384;
    static constexpr int kCacheKiB = 65536;
    // The largest database rewritten to the page size above when the archive starts on it.
    static constexpr qint64 kMaxRewriteBytes = qint64(32) << 20;

    // Applies the settings to an open connection. The page size takes effect only on a file
    // that has no table yet; an existing database keeps its own.
    static void Apply(QSqlDatabase& db);

    // Rewrites a database that has no archive table yet, is at most kMaxRewriteBytes and has
    // another page size, to kPageSize (a VACUUM, outside WAL for the while). False when nothing
    // was rewritten: not needed, too large, or another connection holds the file; the database
    // is left as it was and in WAL either way.
    static bool RewriteForArchive(QSqlDatabase& db);

    static int PageSize(QSqlDatabase& db);
};

} // namespace lk
