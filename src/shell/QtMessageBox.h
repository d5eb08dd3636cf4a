#pragma once
#include "platform/MessageBox.h"

namespace lk {

// The program's message box: a modal QMessageBox over the active window; notices are
// modeless and free themselves when closed.
class QtMessageBox : public MessageBox {
public:
    Answer Show(const QString& caption, const QString& text, Icon icon, Buttons buttons) override;
    void Notify(const QString& caption, const QString& text, Icon icon) override;
};

} // namespace lk
