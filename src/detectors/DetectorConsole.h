#pragma once
#include "detectors/DetectorKey.h"
#include "messaging/PendingRequest.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QObject;
class QUrl;
class QWidget;

namespace lk {

class MainActions;

// What the detector window and the detector commands reach in the main window: its link to
// the message service, its window messages, its status bar and system log, its selected
// detector and its actions.
class DetectorConsole {
public:
    virtual ~DetectorConsole() = default;

    // Sends a TOI message (version 2, fresh msgid, sip = own address, sobj 6); the new msgid.
    virtual quint32 SendRequest(quint32 dipHost, qint32 dobj, quint32 type,
                                const QByteArray& body) = 0;
    // The kind of request the last one sent was, for matching its reply.
    virtual void SetPendingKind(PendingRequest::Kind /*kind*/) {}
    // Window messages to the main window: posted (handled later) or sent (handled now).
    virtual void PostToMain(int number, const DetectorKey& key, qint64 second = 0) = 0;
    virtual void SendToMain(int number, const DetectorKey& key, qint64 first = 0) = 0;
    // The console's own address as a host number.
    virtual quint32 OwnAddress() const = 0;
    // Registered with the message service.
    virtual bool Linked() const = 0;
    // Status panel 2.
    virtual void ShowDetectorCount(const QString& text) = 0;
    virtual void SetCurrentDetector(const DetectorKey& key) = 0;
    virtual DetectorKey CurrentDetector() const = 0;
    virtual QString AppPath() const = 0;
    // The main window's actions; nullptr before it has any.
    virtual const MainActions* Actions() const = 0;
    // One system log entry of the console (log database and the top of the system log view).
    virtual void WriteSystemLog(int danger, const QString& text) = 0;
    virtual bool OpenWebPage(const QUrl& url) = 0;
    virtual bool StartCompanion(const QString& name) = 0;
    virtual void ShowHelpTopic(int topic) = 0;
    // The parent of dialogs, and the receiver of the waiting box's window messages.
    virtual QWidget* DialogParent() const = 0;
    virtual QObject* MainObject() const = 0;

    // A rule upgrade of a detector is running (started by the timer or the operator).
    bool upgradeRunning = false;
};

} // namespace lk
