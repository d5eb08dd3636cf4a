#pragma once
#include <QDialog>
#include <QString>
#include <functional>

namespace lk {

// What the about box tells about the machine. Memory figures are in KB, -1 when unknown.
struct SystemFacts {
    QString computerName;
    QString userName;
    QString operatingSystem;
    qint64 totalMemoryKB = -1;
    qint64 freeMemoryKB = -1;

    // Names from Qt, memory from the platform layer.
    static SystemFacts Gather();
};

// "关于岚镜": version, the OpenSSL credits and the machine's facts.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kVersion = "2.5 (SP1)";

    explicit AboutDialog(const SystemFacts& facts, QWidget* parent = nullptr);

    // "物理内存总数: " and the like: the label followed by the value, or "-" when unknown.
    static QString MemoryLine(const QString& label, qint64 kb);
};

} // namespace lk
