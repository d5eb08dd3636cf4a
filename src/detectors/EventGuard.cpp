/*
 * Turns failures caught by EventGuard::Run into reports. A ConsoleError gives its own text, and
 * any other exception gives what(). That text goes to the debug log and to an error box. Failures
 * of unknown type only reach the log.
 */
#include "detectors/EventGuard.h"

#include "messaging/ConsoleErrors.h"
#include "messaging/MessageCatalog.h"
#include "platform/DebugLog.h"
#include "platform/MessageBox.h"

namespace lk {

void EventGuard::Report(const std::exception& e) noexcept {
    // Everything runs inside a try, so a throw from the log or the box is swallowed and the
    // noexcept promise holds.
    try {
        const auto* error = dynamic_cast<const ConsoleError*>(&e);
        const QString text = error ? error->Text() : QString::fromLocal8Bit(e.what());
        DebugLog::Write(text);
        MessageBox::Current().Show(QString::fromUtf8(MessageCatalog::kCaption), text,
                                   MessageBox::Icon::Error, MessageBox::Ok);
    } catch (...) {
        // Nothing more can be said about it.
    }
}

void EventGuard::ReportUnknown() noexcept {
    try {
        DebugLog::Write(QStringLiteral("unexpected failure in an event of the detector window"));
    } catch (...) {
    }
}

} // namespace lk
