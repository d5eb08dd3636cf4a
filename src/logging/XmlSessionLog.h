#pragma once
#include <QByteArray>
#include <QLibrary>
#include <QString>
#include <cstdint>

namespace lk {

// The console's side of the session log writer library (App Path's bin/liblogscribe.so):
// loads it, looks its thirteen functions up by name, opens \log\tcpsession.xml through it and
// hands over the session records. Main thread only.
class XmlSessionLog {
public:
    static constexpr const char* kDescription = "<!-- vgk v2 log file -->";
    static constexpr const char* const kFunctionNames[13] = {
        "XML_CreateXMLHandle", "XML_Initialize",  "XML_UnInit",           "XML_setXMLRootElement",
        "XML_setXMLDescribe",  "XML_setXSLSheet", "XML_setXMLEncodeMode", "XML_setXMLNamespace",
        "XML_IfSync",          "XML_AddToXML",    "XML_AddToXML2",        "XML_DirectAddToXML",
        "XML_ClearFile"};

    ~XmlSessionLog();

    // Loads the library and opens the log. A missing library or log folder leaves the log
    // closed silently; a library without any of the functions shows "Load XML Parse DLL Error".
    void OpenXmlLog(const QString& appPath);
    // Hands one record (the message body as received) to the writer when the log is open.
    void AppendSessionRecord(const QByteArray& body);
    void ClearXmlLog();
    // Unloads the library (the writer is not told).
    void CloseXmlLog();

    bool IsOpen() const { return handle_ != 0; }
    bool IsLoaded() const { return library_.isLoaded(); }
    // How many of the thirteen functions the library has.
    int FoundFunctions() const { return found_; }

private:
    using CreateFn = int32_t (*)();
    using InitializeFn = int32_t (*)(int32_t, const char*, int32_t);
    using RootFn = int32_t (*)(int32_t, const void*);
    using TextFn = int32_t (*)(int32_t, const char*);
    using HandleFn = int32_t (*)(int32_t);

    QLibrary library_;
    int32_t handle_ = 0;
    int found_ = 0;
    CreateFn create_ = nullptr;
    InitializeFn initialize_ = nullptr;
    RootFn setRoot_ = nullptr;
    TextFn setDescribe_ = nullptr;
    TextFn add2_ = nullptr;
    HandleFn clear_ = nullptr;
};

} // namespace lk
