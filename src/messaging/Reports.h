#pragma once
#include <QByteArray>
#include <QtGlobal>
#include <array>

namespace lk {

// Records cut from received bodies and handed to the windows. Addresses are in network byte
// order; texts are the GBK bytes as received.

struct StatusReport { // type 2
    quint32 address;
    int objectType;
    std::array<quint32, 5> values; // 0 CPU %, 1 memory %, 3 disk MB
};

struct SystemLogReport { // type 9
    quint32 address;
    int objectType;
    quint32 time; // seconds since 1970 of the detector's wall clock
    quint32 value1;
    quint32 value2;
    QByteArray source;
    QByteArray message;
};

struct StopNotice { // type 11: address and type come from the body
    quint32 address;
    int objectType;
};

struct TrafficReport { // type 14
    quint32 address;
    int objectType;
    std::array<quint32, 20> values;
};

struct InfoReport { // type 3856
    quint32 address;
    int objectType;
    quint32 platform;
    quint32 consoleAddress; // host number of the console that manages the detector
    QByteArray value2;
    QByteArray value3;
    QByteArray value4;
};

struct AlertMessage { // type 1, before the alert window decodes it
    quint32 address;
    int objectType;
    QByteArray body; // the whole body as received
};

} // namespace lk
