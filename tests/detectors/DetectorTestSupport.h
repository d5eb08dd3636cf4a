/*
 * Test helpers for the detector window: a console double that stands in for the main window,
 * builders for addresses and reports, and a factory for a real main window with the detector parts
 * wired in. RecordingConsole answers each query from a public field that a test sets beforehand,
 * such as `ownAddress`, `linked` or `current`. It appends each outgoing request, log line, page,
 * companion and help topic to a vector that the test then inspects. Cell, Net, Status and Info
 * turn dotted text into the values that the window's handlers and model take. MakeConsoleWindow
 * installs the wiring into the seams before the main window is built, and only then attaches it.
 */
#pragma once
#include "detectors/DetectorConsole.h"
#include "detectors/DetectorWindow.h"
#include "detectors/DetectorWiring.h"
#include "shell/MainActions.h"
#include "shell/MainWindow.h"
#include "shell/WidgetTestSupport.h"

#include <QAbstractItemModel>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>
#include <vector>

namespace lk::test {

// Records what the detector window asks of the main window.
class RecordingConsole : public DetectorConsole {
public:
    struct Sent {
        quint32 dip;
        qint32 dobj;
        quint32 type;
        QByteArray body;
    };
    struct Posted {
        int number;
        DetectorKey key;
        qint64 second;
    };

    // Returns the count after the push, so the ids start at 1 and rise by one: the first request
    // gets 1 and the third gets 3.
    quint32 SendRequest(quint32 dip, qint32 dobj, quint32 type, const QByteArray& body) override {
        sent.push_back({dip, dobj, type, body});
        return quint32(sent.size());
    }
    void PostToMain(int number, const DetectorKey& key, qint64 second) override {
        posted.push_back({number, key, second});
    }
    // Records into the same vector as PostToMain, so a test sees both calls alike; `first` is
    // stored in the field named `second`.
    void SendToMain(int number, const DetectorKey& key, qint64 first) override {
        posted.push_back({number, key, first});
    }
    quint32 OwnAddress() const override { return ownAddress; }
    bool Linked() const override { return linked; }
    void ShowDetectorCount(const QString& text) override { countText = text; }
    void SetCurrentDetector(const DetectorKey& key) override { current = key; }
    DetectorKey CurrentDetector() const override { return current; }
    QString AppPath() const override { return dir.path(); }
    const MainActions* Actions() const override { return &actions; }
    void WriteSystemLog(int danger, const QString& text) override { log.push_back({danger, text}); }
    bool OpenWebPage(const QUrl& url) override {
        pages.push_back(url);
        return true;
    }
    bool StartCompanion(const QString& name) override {
        companions.push_back(name);
        return true;
    }
    void ShowHelpTopic(int topic) override { helpTopics.push_back(topic); }
    QWidget* DialogParent() const override { return nullptr; }
    QObject* MainObject() const override { return nullptr; }

    // Each match adds the bool as 0 or 1.
    int CountSent(quint32 type) const {
        int n = 0;
        for (const Sent& s : sent)
            n += s.type == type;
        return n;
    }

    // AppPath answers with this directory; QTemporaryDir removes it when the console is destroyed.
    QTemporaryDir dir;
    // `owner` must be declared before `actions`: members are built in declaration order, and
    // `actions` takes `&owner`.
    QObject owner;
    MainActions actions{&owner};
    quint32 ownAddress = 0x0A000001; // 10.0.0.1
    bool linked = true;
    QString countText;
    DetectorKey current;
    std::vector<Sent> sent;
    std::vector<Posted> posted;
    std::vector<std::pair<int, QString>> log;
    std::vector<QUrl> pages;
    std::vector<QString> companions;
    std::vector<int> helpTopics;
};

// A cell's text as the view shows it.
inline QString Cell(const QAbstractItemModel& model, int row, int column) {
    // Reads Qt::DisplayRole, the text the view paints, not any edit or user role.
    return model.data(model.index(row, column), Qt::DisplayRole).toString();
}

inline quint32 Net(const char* dotted) {
    // The text must be a valid dotted address, because the optional that HostFromDotted returns is
    // dereferenced without a check.
    return HostToNet(*HostFromDotted(QString::fromLatin1(dotted)));
}

inline StatusReport Status(const char* dotted, int type, quint32 cpu = 10, quint32 memory = 20,
                           quint32 disk = 1000) {
    // The second and fifth load values are fixed at 0; only cpu, memory and disk can be chosen.
    return {Net(dotted), type, {cpu, memory, 0, disk, 0}};
}

inline InfoReport Info(const char* dotted, int type, int platform, quint32 consoleHost,
                       const char* version = "2.0.9") {
    // Only the address, type, platform, console host and version vary; the two trailing text
    // fields are fixed.
    return {Net(dotted),          type,
            quint32(platform),    consoleHost,
            QByteArray(version),  QByteArray("2026-11-20"),
            QByteArray("default")};
}

// A main window over the installation in `dir` with the real detector window and commands,
// no tips and no pause at exit.
inline std::unique_ptr<MainWindow> MakeConsoleWindow(const QString& dir,
                                                     std::shared_ptr<DetectorWiring>& wiring) {
    ShellSeams seams;
    // A tip hook that returns false, so no tip is shown.
    seams.showTip = [](QWidget*, const QString&) { return false; };
    seams.exitPauseMs = 0;
    // Install works on the seams before they are moved into the MainWindow below, so it has to run
    // first; `wiring` is handed back so that the test can reach the table and commands.
    wiring = DetectorWiring::Install(seams);
    auto mainWindow = std::make_unique<MainWindow>(dir, std::move(seams));
    wiring->Attach(*mainWindow);
    return mainWindow;
}

} // namespace lk::test
