#pragma once
#include "alerts/DetailPage.h"

#include <QString>
#include <functional>
#include <optional>

namespace lk {

class AlertWindow;
class AlertDetailsDialog;

// What the details dialog shows for a row: its stored body decoded again, and its origin.
struct DetailsRequest {
    DetailRecord record;
    AlertOrigin origin;
};

// The details of the alert window's selected row; nothing for group nodes, rows whose body is
// no longer stored, and bodies that do not decode.
std::optional<DetailsRequest> DetailsOfSelectedRow(AlertWindow& window);

// Shows the details of the selected row in `dialog` (modal); does nothing when there are none.
void OpenDetailsOfSelectedRow(AlertWindow& window, AlertDetailsDialog& dialog);

// The alert window's details opener: one dialog, made the first time and kept with the window.
std::function<void(AlertWindow&)> DetailsOpener(QString appPath, AddressBookName bookName);

} // namespace lk
