#pragma once
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

namespace lk {

// Every question and notice the console puts to the operator goes through this interface,
// so that windows stay testable: the program installs a Qt-backed box, tests a scripted one.
class MessageBox {
public:
    enum class Icon { None, Information, Warning, Exclamation, Error, Question };
    enum Button { Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };
    using Buttons = int;
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~MessageBox() = default;
    virtual Answer Show(const QString& caption, const QString& text, Icon icon,
                        Buttons buttons) = 0;
    // A notice that needs no answer and must not hold up the caller (nothing waits for the
    // operator to close it). By default shown like any other box.
    virtual void Notify(const QString& caption, const QString& text, Icon icon) {
        Show(caption, text, icon, Ok);
    }

    // The box the program uses; a recorder that answers Ok/Yes is there until one is set.
    static MessageBox& Current();
    // Installs a box and returns the previous one (owned by the caller again).
    static std::unique_ptr<MessageBox> Install(std::unique_ptr<MessageBox> box);
};

// Records every box shown and answers from a queue (default: Ok, or Yes for yes/no boxes).
class ScriptedMessageBox : public MessageBox {
public:
    struct Shown {
        QString caption;
        QString text;
        Icon icon;
        Buttons buttons;
    };
    Answer Show(const QString& caption, const QString& text, Icon icon, Buttons buttons) override;
    void QueueAnswer(Answer a) { answers_.push_back(a); }
    const std::vector<Shown>& Seen() const { return seen_; }
    void Clear() { seen_.clear(); }

private:
    std::deque<Answer> answers_;
    std::vector<Shown> seen_;
};

// For a console that is being shut down from outside (a termination signal): nobody is there
// to answer, so each box goes to the debug log instead, notices as Ok and questions as No.
class UnattendedMessageBox : public MessageBox {
public:
    Answer Show(const QString& caption, const QString& text, Icon icon, Buttons buttons) override;
};

} // namespace lk
