#pragma once
#include "platform/MessageBox.h"

namespace lk {

// The program's message box: a modal QMessageBox over the active window.
class QtMessageBox : public MessageBox {
public:
    Answer Show(const QString& caption, const QString& text, Icon icon, Buttons buttons) override;
};

} // namespace lk
