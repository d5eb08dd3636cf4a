/*
 * Decodes again the body the alert window's board stored for the selected row and hands the
 * result, with the row's origin, to a details dialog. DetailsOpener wraps this in a callable that
 * keeps one dialog per window.
 */
#include "alerts/AlertDetails.h"

#include "alerts/AlertDetailsDialog.h"
#include "alerts/AlertWindow.h"
#include "messaging/ConsoleErrors.h"

namespace lk {

std::optional<DetailsRequest> DetailsOfSelectedRow(AlertWindow& window) {
    const AlertRow* row = window.SelectedRow();
    AlertBoard& board = window.Board();
    // HasStored is checked first because FindStored creates an empty entry for a sequence it does
    // not hold.
    if (!row || !board.HasStored(row->SequenceNumber))
        return std::nullopt;
    const QByteArray body = board.FindStored(row->SequenceNumber).body;
    if (body.isEmpty())
        return std::nullopt;
    DetailsRequest request;
    request.origin.LogHost = row->LogHost;
    // Every stored body has the network detector's form.
    request.origin.type = 1;
    try {
        AlertDecoder decoder;
        request.record = DetailRecord::From(decoder.DecodeAlert(body));
    } catch (const MessageError&) {
        return std::nullopt;
    }
    return request;
}

void OpenDetailsOfSelectedRow(AlertWindow& window, AlertDetailsDialog& dialog) {
    if (const std::optional<DetailsRequest> request = DetailsOfSelectedRow(window))
        dialog.ShowDetails(request->record, request->origin);
}

std::function<void(AlertWindow&)> DetailsOpener(QString appPath, AddressBookName bookName) {
    return [appPath = std::move(appPath), bookName = std::move(bookName)](AlertWindow& window) {
        auto* dialog = window.findChild<AlertDetailsDialog*>(QString(), Qt::FindDirectChildrenOnly);
        // The dialog is parented to the window, so later calls find it as a direct child and it is
        // destroyed with the window.
        if (!dialog)
            dialog = new AlertDetailsDialog(appPath, bookName, &window);
        OpenDetailsOfSelectedRow(window, *dialog);
    };
}

} // namespace lk
