#pragma once
#include "alerts/AlertRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

namespace lk {

// An alert as the details page shows it: the record's numbers and its own copies of the four
// texts (the record's text views are left empty; use the copies).
struct DetailRecord {
    AlertRecord numbers;
    QByteArray SrcMac;
    QByteArray DestMac;
    QByteArray RawInfo; // base64 text as received
    QByteArray Msg;     // 8-bit text as received

    static DetailRecord From(const AlertRecord& record);
};

// The switches the page template reads.
struct DetailPageState {
    bool commandsEnabled = true;
    bool panelOpen = false;
};

// The name of the address book node that holds an address (host byte order); empty when no
// node does or there is no book.
using AddressBookName = std::function<QString(quint32 host)>;

// The details page of one alert: a fixed template whose tags are replaced by the alert's
// fields. Every field is outside input and is escaped for the place it goes to.
class DetailPage {
public:
    // Link targets that the browser's navigation hook turns into panel commands.
    static QString ShowCommand() { return QStringLiteral("ShowMsg.html"); }
    static QString HideCommand() { return QStringLiteral("HideMsg.html"); }

    DetailPage(const DetailRecord& record, const AlertOrigin& origin, DetailPageState state,
               AddressBookName bookName = {});

    // The page template with its tags ("<#Name>") not yet replaced.
    static const QString& Template();
    // The value of one tag, ready for its place in the template; unknown tags are empty.
    QString TagValue(const QString& tag) const;
    // The whole page.
    QString Produce() const;
    // The page of the raw-data pop-up around a dump (HTML from RawDump).
    static QString MessageWindowPage(const QString& dump);
    // The full dump that the page's pop-up shows ("-" when there is none).
    QString FullDump() const;

private:
    QString AddressInfo(quint32 net) const;

    const DetailRecord& record_;
    const AlertOrigin& origin_;
    DetailPageState state_;
    AddressBookName bookName_;
};

// "严重", "普通", "轻微" or "未知" by the severity bits of `groups`.
QString DangerText(quint32 groups);
// The texts of the set response-action bits, in the page's fixed order.
QString ActionText(quint32 actions);
// How many 20-pixel lines the hover box shifts up for a raw text of this length.
int RawMsgLineNum(quint16 rawLen, QByteArrayView rawInfo);
// The description page of an event that the console's help has no page for: it names the
// event by its own number.
QString MissingDescriptionPage(quint32 ruleId);
// The hexadecimal and character dump (HTML) of a base64 payload. It ends at the first zero
// byte. The short form keeps the first and last five lines of a long payload.
QString RawDump(QByteArrayView rawInfo, bool full);

} // namespace lk
