#pragma once
#include "tallyglass/ArchiveReader.h"

#include <QDialog>

class QTextBrowser;

namespace tallyglass {

// "详细信息": one archived alert with its fields and the dump of its raw bytes.
class AlertRecordDialog : public QDialog {
    Q_OBJECT
public:
    explicit AlertRecordDialog(QWidget* parent = nullptr);

    void ShowAlert(const AlertDetail& alert);
    QString Html() const;

private:
    QTextBrowser* page_;
};

} // namespace tallyglass
