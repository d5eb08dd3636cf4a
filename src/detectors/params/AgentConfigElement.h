#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

namespace lk {

// One parameter of a detector's parameter text, as fixed-size fields of 8-bit (GBK) text.
// Every setter cuts its text to the field's room (one byte is kept for the terminating NUL)
// without splitting a double-byte character.
struct AgentConfigElement {
    static constexpr qsizetype kNameBytes = 128;
    static constexpr qsizetype kLabelBytes = 256;
    static constexpr qsizetype kValueBytes = 128;
    static constexpr qsizetype kDefaultBytes = 128;

    char name[kNameBytes] = {};
    char label[kLabelBytes] = {};
    char value[kValueBytes] = {};
    char defaultValue[kDefaultBytes] = {};
    quint16 type = 0;
    qint32 min = -1;
    qint32 max = -1;
    qint32 use = 1; // boolean

    void SetName(QByteArrayView text) { Put(name, kNameBytes, text); }
    void SetLabel(QByteArrayView text) { Put(label, kLabelBytes, text); }
    void SetValue(QByteArrayView text) { Put(value, kValueBytes, text); }
    void SetDefault(QByteArrayView text) { Put(defaultValue, kDefaultBytes, text); }

    QByteArray Name() const { return QByteArray(name); }
    QByteArray Label() const { return QByteArray(label); }
    QByteArray Value() const { return QByteArray(value); }
    QByteArray Default() const { return QByteArray(defaultValue); }

private:
    static void Put(char* field, qsizetype room, QByteArrayView text);
};

} // namespace lk
