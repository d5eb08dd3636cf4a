/* The session log writer library: thirteen C functions over 32-bit handles. */
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LOGSCRIBE_API __attribute__((visibility("default")))

/* Root element setting: the opening tag at offset 0, the closing tag at offset 50. */
enum { XML_ROOT_SETTING_SIZE = 100, XML_ROOT_CLOSE_OFFSET = 50 };

LOGSCRIBE_API int32_t XML_CreateXMLHandle(void);
/* mode 1: start an empty file at first use; mode 2 (and others): keep the records there. */
LOGSCRIBE_API int32_t XML_Initialize(int32_t handle, const char* path, int32_t mode);
LOGSCRIBE_API int32_t XML_UnInit(int32_t handle);
LOGSCRIBE_API int32_t XML_setXMLRootElement(int32_t handle, const void* rootSetting);
LOGSCRIBE_API int32_t XML_setXMLDescribe(int32_t handle, const char* comment);
LOGSCRIBE_API int32_t XML_setXSLSheet(int32_t handle, const char* href);
LOGSCRIBE_API int32_t XML_setXMLEncodeMode(int32_t handle, int32_t mode);
LOGSCRIBE_API int32_t XML_setXMLNamespace(int32_t handle, const char* ns);
LOGSCRIBE_API int32_t XML_IfSync(int32_t handle, int32_t sync);
/* Appends one record (an XML fragment; anything else is kept escaped). */
LOGSCRIBE_API int32_t XML_AddToXML(int32_t handle, const char* record);
LOGSCRIBE_API int32_t XML_AddToXML2(int32_t handle, const char* record);
LOGSCRIBE_API int32_t XML_DirectAddToXML(int32_t handle, const char* record);
LOGSCRIBE_API int32_t XML_ClearFile(int32_t handle);

#ifdef __cplusplus
}
#endif
