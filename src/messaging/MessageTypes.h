/*
 * Gives the wire numbers of message types and object types, the broadcast host, and how each
 * received body type is split. A BodyShape gives the line count and value byte limit that are
 * passed to BodyValues::Split for one body type.
 */
#pragma once
#include <QtGlobal>

namespace lk {

// TOI message types as numbered on the wire.
namespace TOIType {
inline constexpr quint32 Alert = 1;
inline constexpr quint32 Status = 2;
inline constexpr quint32 Failure = 5;
inline constexpr quint32 Success = 6;
inline constexpr quint32 Register = 8;
inline constexpr quint32 SystemLog = 9;
inline constexpr quint32 Disconnected = 11;
inline constexpr quint32 Traffic = 14;
inline constexpr quint32 Ignored16 = 16;
inline constexpr quint32 GetParameters = 3845;
inline constexpr quint32 Parameters = 3846;
inline constexpr quint32 SyncLogs = 3849;
inline constexpr quint32 Ignored3850 = 3850;
inline constexpr quint32 GetInfo = 3855;
inline constexpr quint32 Info = 3856;
inline constexpr quint32 FileBlock = 61443;
inline constexpr quint32 FileAnnounce = 61444;
inline constexpr quint32 FileReset = 61445;
inline constexpr quint32 SetParameters = 61446;
inline constexpr quint32 SessionRequest = 61447;
inline constexpr quint32 SessionData = 61448;
inline constexpr quint32 SetClock = 983140;
inline constexpr quint32 LoadRules = 983141;
inline constexpr quint32 StartProgram = 15728641;
inline constexpr quint32 RunCommand = 15728642;
inline constexpr quint32 ShutdownHost = 15728643;
inline constexpr quint32 RestartHost = 15728644;
inline constexpr quint32 StopProgram = 15728647;
} // namespace TOIType

// Object types of the header's sobj/dobj.
namespace ObjType {
inline constexpr int NetworkDetector = 1;
inline constexpr int IdsChannel = 2;
inline constexpr int FirewallAdapter = 4;
inline constexpr int AlertServer = 5;
inline constexpr int CentralConsole = 6;
inline constexpr int LogAnalysis = 7;
inline constexpr int UpperController = 8;
inline constexpr int Scanner = 9;
inline constexpr int AllDetectors = 10; // destination of broadcasts to 255.255.255.254
inline constexpr int IisProtector = 11;
inline constexpr int HostFirewall = 12;
inline constexpr int FileProtection = 13;
inline constexpr int HostFirewall2 = 14;
inline constexpr int FileProtection2 = 15;
inline constexpr int IntranetDetector = 16;
} // namespace ObjType

// The broadcast address 255.255.255.254 as a host number.
inline constexpr quint32 kBroadcastHost = 0xFFFFFFFEu;

// Line count and per-value byte limit of each received body.
struct BodyShape {
    // The number of body lines read as values, taken by position. Traffic's 26 is the largest and
    // still fits in the 28 value slots.
    int lines;
    // Value byte limit: a value with this many bytes or more makes SplitValues throw. For example,
    // with Status (limit 50) a 50-byte value throws and a 49-byte value passes.
    int limit;
};
namespace Body {
inline constexpr BodyShape Alert{16, 520};
inline constexpr BodyShape IntranetAlert{9, 260};
inline constexpr BodyShape Status{5, 50};
inline constexpr BodyShape SystemLog{6, 256};
inline constexpr BodyShape Disconnected{4, 128};
inline constexpr BodyShape Traffic{26, 512};
inline constexpr BodyShape Info{5, 128};
inline constexpr int kTrafficMinBytes = 200; // shorter traffic bodies are ignored
// Matches the 28-slot array in BodyValues; lines past the last slot are not read.
inline constexpr int kValueSlots = 28;
// Capacity reserved per slot in the BodyValues constructor. It is larger than every body limit
// above, so the largest value any body accepts fits in the reserved space.
inline constexpr int kValueSlotBytes = 528;
} // namespace Body

} // namespace lk
