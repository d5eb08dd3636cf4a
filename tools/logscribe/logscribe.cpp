// The exported functions: a table of writers by handle, one lock around every call. Every
// function returns 1 on success and 0 on failure (XML_CreateXMLHandle: the handle, 0 = none).
#include "logscribe.h"

#include "ScribeFile.h"

#include <QString>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Shared by every exported function. `lock` guards both the map and `next`. Handles are handed out
// in rising order starting from 1 and are never reused after UnInit.
struct Registry {
    std::mutex lock;
    std::map<int32_t, std::unique_ptr<scribe::ScribeFile>> files;
    int32_t next = 1;
};

Registry& Files() {
    // A function-local static, so the registry is built on first use and its construction is
    // thread-safe.
    static Registry registry;
    return registry;
}

// Runs `action` on the handle's writer under the lock; 0 for an unknown handle.
template <typename Action> int32_t With(int32_t handle, Action action) {
    Registry& r = Files();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto found = r.files.find(handle);
    if (found == r.files.end())
        return 0;
    // The action's bool becomes the C result: 1 for true, 0 for false.
    return action(*found->second) ? 1 : 0;
}

// A NUL-terminated text inside a fixed field.
QByteArrayView Field(const char* base, size_t size) {
    // strnlen stops at the field size, so a field with no NUL yields all of its bytes.
    return QByteArrayView(base, qsizetype(strnlen(base, size)));
}

int32_t Add(int32_t handle, const char* record) {
    // A null record is refused without taking the lock.
    if (!record)
        return 0;
    return With(handle, [record](scribe::ScribeFile& f) { return f.Append(record); });
}

} // namespace

int32_t XML_CreateXMLHandle(void) {
    Registry& r = Files();
    std::lock_guard<std::mutex> guard(r.lock);
    // Returns 0 instead of a handle once `next` is no longer positive.
    if (r.next <= 0)
        return 0;
    const int32_t handle = r.next++;
    // The writer is made with default settings. Initialize, the root and the description are set
    // on it by later calls.
    r.files.emplace(handle, std::make_unique<scribe::ScribeFile>());
    return handle;
}

int32_t XML_Initialize(int32_t handle, const char* path, int32_t mode) {
    if (!path || !*path)
        return 0;
    // The path is taken as text in the local 8-bit encoding.
    const QString file = QString::fromLocal8Bit(path);
    // Any known handle gets 1 here; nothing from Initialize is passed back.
    return With(handle, [&](scribe::ScribeFile& f) {
        f.Initialize(file, mode);
        return true;
    });
}

int32_t XML_UnInit(int32_t handle) {
    Registry& r = Files();
    std::lock_guard<std::mutex> guard(r.lock);
    // Erasing the entry destroys the writer through its unique_ptr. An unknown handle gives 0.
    return r.files.erase(handle) ? 1 : 0;
}

int32_t XML_setXMLRootElement(int32_t handle, const void* rootSetting) {
    if (!rootSetting)
        return 0;
    const char* setting = static_cast<const char*>(rootSetting);
    // The opening tag is read from bytes 0 to 49 and the closing tag from bytes 50 to 99. Each is
    // cut at its first NUL.
    const QByteArrayView open = Field(setting, XML_ROOT_CLOSE_OFFSET);
    const QByteArrayView close =
        Field(setting + XML_ROOT_CLOSE_OFFSET, XML_ROOT_SETTING_SIZE - XML_ROOT_CLOSE_OFFSET);
    return With(handle, [&](scribe::ScribeFile& f) {
        f.SetRoot(open, close);
        return true;
    });
}

int32_t XML_setXMLDescribe(int32_t handle, const char* comment) {
    if (!comment)
        return 0;
    return With(handle, [&](scribe::ScribeFile& f) {
        f.SetDescribe(comment);
        // The description is stored first, and the result of Prepare is what the caller gets back.
        return f.Prepare();
    });
}

// The style-sheet, encoding-mode and namespace setters ignore their argument and only report
// whether the handle exists.
int32_t XML_setXSLSheet(int32_t handle, const char*) {
    return With(handle, [](scribe::ScribeFile&) { return true; });
}

int32_t XML_setXMLEncodeMode(int32_t handle, int32_t) {
    return With(handle, [](scribe::ScribeFile&) { return true; });
}

int32_t XML_setXMLNamespace(int32_t handle, const char*) {
    return With(handle, [](scribe::ScribeFile&) { return true; });
}

int32_t XML_IfSync(int32_t handle, int32_t) {
    // Every append is already on disk when the call returns.
    return With(handle, [](scribe::ScribeFile&) { return true; });
}

// The three append entry points behave the same way and all go through Add.
int32_t XML_AddToXML(int32_t handle, const char* record) {
    return Add(handle, record);
}

int32_t XML_AddToXML2(int32_t handle, const char* record) {
    return Add(handle, record);
}

int32_t XML_DirectAddToXML(int32_t handle, const char* record) {
    return Add(handle, record);
}

int32_t XML_ClearFile(int32_t handle) {
    // The result of Clear is passed back as 1 or 0.
    return With(handle, [](scribe::ScribeFile& f) { return f.Clear(); });
}
