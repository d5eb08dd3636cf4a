#pragma once

namespace lk::tools {

// Ends the application's event loop on SIGINT and SIGTERM.
void QuitOnTerminationSignals();

} // namespace lk::tools
