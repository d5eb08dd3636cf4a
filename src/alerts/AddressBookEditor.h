#pragma once
#include "alerts/AddressBook.h"

#include <QDialog>
#include <QHash>
#include <functional>

class QAction;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace lk {

class AddressNodeDialog;

// The address book editor: one top node with its sub-tree, edited in the tree and written to
// the book on save. The picked node is the one selected when the editor closes.
class AddressBookEditor : public QDialog {
    Q_OBJECT
public:
    // Replaceable for tests: the node dialog (true on OK, `node` then holds the input) and the
    // file choosers of export and import (empty: cancelled).
    struct Seams {
        std::function<bool(QWidget* parent, AddressNode& node, const QStringList& treeNames,
                           const std::optional<QString>& selectedName)>
            inputNode;
        std::function<QString(QWidget* parent)> chooseExportFile;
        std::function<QString(QWidget* parent)> chooseImportFile;
    };

    explicit AddressBookEditor(AddressBook& book, Seams seams = {}, QWidget* parent = nullptr);

    QTreeWidget* Tree() const { return tree_; }
    QAction* Action(const QString& name) const { return actions_.value(name); }
    bool Modified() const { return modified_; }
    // The selected node found in the book by its id, or an empty node.
    AddressNode Picked() const { return picked_; }

    // Rebuilds the tree from the book.
    void ShowBook();
    // The node a tree item stands for.
    static AddressNode NodeOf(const QTreeWidgetItem* item);

    void ActInsertExecute() { InsertNode(false); }
    void ActInsertChildExecute() { InsertNode(true); }
    void ActEditExecute();
    void ActDeleteExecute();
    void ActSaveExecute();
    void ActExportExecute();
    void ActImportExecute();

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QAction* AddAction(const char* name, const char* caption, const char* hint,
                       const QKeySequence& keys, void (AddressBookEditor::*slot)());
    void InsertNode(bool child);
    void FillItem(QTreeWidgetItem* item, const AddressNode& node);
    QTreeWidgetItem* Selected() const;
    QStringList TreeNames() const;
    quint32 NextId();
    void RebuildBookFromTree();
    void SetModified(bool modified);
    void UpdateActions();
    bool AskInput(AddressNode& node);
    void FinishClosing();

    AddressBook& book_;
    Seams seams_;
    QTreeWidget* tree_;
    QLabel* hintPanel_;
    QHash<QString, QAction*> actions_;
    bool modified_ = false;
    bool finished_ = false;
    quint32 lastGivenId_ = 0;
    AddressNode picked_;
};

// Shows the editor modally on the book; returns the node selected when it closed (id 0 and an
// empty name when none was). The side bar's object editing and the custom rule dialog's
// object picker open it.
AddressNode EditAddressBook(AddressBook& book, QWidget* parent = nullptr);

} // namespace lk
