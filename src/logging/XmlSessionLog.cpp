/*
 * Drives a dynamically loaded session-log library through function pointers. OpenXmlLog loads it,
 * counts how many of the thirteen names it exports and resolves the six it uses. It then creates a
 * handle and sets the file, root and description on it. AppendSessionRecord and ClearXmlLog call
 * through only while a handle exists. CloseXmlLog forgets the handle and every pointer before
 * unloading, so no stored pointer outlives the library.
 */
#include "logging/XmlSessionLog.h"

#include "messaging/MessageCatalog.h"
#include "platform/AppFile.h"
#include "platform/InstallPaths.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFile>
#include <array>
#include <cstring>

namespace lk {

XmlSessionLog::~XmlSessionLog() {
    CloseXmlLog();
}

void XmlSessionLog::OpenXmlLog(const QString& appPath) {
    // Reopening first drops the previous handle and library.
    CloseXmlLog();
    library_.setFileName(AppFile(appPath, InstallPaths::kSessionLogLibrary));
    if (!library_.load())
        return;
    found_ = 0;
    for (const char* name : kFunctionNames)
        if (library_.resolve(name))
            ++found_;
    // The warning appears only when none of the names resolve. A library with just some of them
    // proceeds, and each missing function is skipped below.
    if (found_ == 0) {
        MessageBox::Current().Show(QString::fromUtf8(MessageCatalog::kCaption),
                                   QStringLiteral("Load XML Parse DLL Error"),
                                   MessageBox::Icon::Warning, MessageBox::Ok);
        library_.unload();
        return;
    }
    create_ = reinterpret_cast<CreateFn>(library_.resolve("XML_CreateXMLHandle"));
    initialize_ = reinterpret_cast<InitializeFn>(library_.resolve("XML_Initialize"));
    setRoot_ = reinterpret_cast<RootFn>(library_.resolve("XML_setXMLRootElement"));
    setDescribe_ = reinterpret_cast<TextFn>(library_.resolve("XML_setXMLDescribe"));
    add2_ = reinterpret_cast<TextFn>(library_.resolve("XML_AddToXML2"));
    clear_ = reinterpret_cast<HandleFn>(library_.resolve("XML_ClearFile"));

    const QString logDir = AppFile(appPath, InstallPaths::kLog);
    // If the folder cannot be made, the library stays loaded with its pointers set but no handle
    // is created, so IsOpen stays false.
    if (!QDir().mkpath(logDir))
        return;
    if (!create_)
        return;
    handle_ = create_();
    const QByteArray path = QFile::encodeName(AppFile(appPath, InstallPaths::kSessionLog));
    if (initialize_)
        initialize_(handle_, path.constData(), 2);
    // The zeroed 100-byte block holds the opening tag at offset 0 and the closing tag at offset
    // 50, each followed by zeros. setRoot_ receives the whole block.
    std::array<char, 100> root{};
    std::memcpy(root.data(), "<root>", 6);
    std::memcpy(root.data() + 50, "</root>", 7);
    if (setRoot_)
        setRoot_(handle_, root.data());
    if (setDescribe_)
        setDescribe_(handle_, kDescription);
}

void XmlSessionLog::AppendSessionRecord(const QByteArray& body) {
    // A handle of 0 means no log, so records are silently dropped while closed.
    if (handle_ != 0 && add2_)
        add2_(handle_, body.constData());
}

void XmlSessionLog::ClearXmlLog() {
    if (handle_ != 0 && clear_)
        clear_(handle_);
}

void XmlSessionLog::CloseXmlLog() {
    handle_ = 0;
    create_ = nullptr;
    initialize_ = nullptr;
    setRoot_ = nullptr;
    setDescribe_ = nullptr;
    add2_ = nullptr;
    clear_ = nullptr;
    if (library_.isLoaded())
        library_.unload();
}

} // namespace lk
