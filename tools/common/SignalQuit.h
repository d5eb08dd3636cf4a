#pragma once

namespace lk::tools {

// Ends the application's event loop on SIGINT and SIGTERM (through a self-pipe, so the
// handler itself only writes one byte).
void QuitOnTerminationSignals();

} // namespace lk::tools
