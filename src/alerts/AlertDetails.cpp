#include "alerts/AlertDetails.h"

#include "alerts/AlertWindow.h"
#include "alerts/AlertDetailsDialog.h"
#include "messaging/ConsoleErrors.h"

namespace lk {

namespace {
// Group nodes carry no texts; rows carry the mode's columns and the hidden ones.
constexpr int kMinRowTexts = 5;
} // namespace

std::optional<DetailsRequest> DetailsOfSelectedRow(AlertWindow& window) {
    const AlertNode* node = window.SelectedNode();
    if (!node || node->group || node->texts.size() < kMinRowTexts)
        return std::nullopt;
    bool ok = false;
    const quint32 id = window.SelectedRowField(QStringLiteral("id")).toUInt(&ok);
    AlertBoard& board = window.Board();
    if (!ok || !board.HasStored(id))
        return std::nullopt;
    const QByteArray body = board.FindStored(id).body;
    if (body.isEmpty())
        return std::nullopt;
    DetailsRequest request;
    request.origin.LogHost = NetFromDotted(window.SelectedRowField(QStringLiteral("探测器")));
    window.SelectedRowField(QStringLiteral("type")).toUInt(&ok);
    if (!ok)
        return std::nullopt;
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
        if (!dialog)
            dialog = new AlertDetailsDialog(appPath, bookName, &window);
        OpenDetailsOfSelectedRow(window, *dialog);
    };
}

} // namespace lk
