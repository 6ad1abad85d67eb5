#pragma once
// The windows of the project's attachments: the list ("Вложения к проекту") with its type
// filter and commands, and the window of one attachment. GUI thread only.
#include "project/u_AttachList.h"

#include <QDialog>

#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
class QTableWidget;

// The messages, questions, file choices and the item window of the attachment windows go through
// the prompts.
class TAttachItemForm : public QDialog {
public:
    TAttachItemForm(QWidget *AOwner, TAttachList *AList, TAttachItem *AItem);

    // True when closed with "ОК" and the item took the fields.
    static bool Edit(QWidget *AOwner, TAttachList *AList, TAttachItem *AItem);

    QLineEdit *NameEdit() const { return FName; }
    QLineEdit *FullNameEdit() const { return FFullName; }
    QComboBox *TypeBox() const { return FType; }
    // "ОК": false (window stays) when a field is refused.
    bool TrySave();

private:
    TAttachList *FList;
    TAttachItem *FItem;
    QLineEdit *FName = nullptr;
    QLineEdit *FFullName = nullptr;
    QComboBox *FType = nullptr;
};

class TAttachListForm : public QDialog {
public:
    TAttachListForm(QWidget *AOwner, TAttachList *AList);

    static void Execute(QWidget *AOwner, TAttachList *AList);

    QComboBox *FilterBox() const { return FFilter; }
    QTableWidget *Grid() const { return FGrid; }
    // The items shown, in row order.
    const std::vector<TAttachItem *> &Shown() const { return FShown; }
    TAttachItem *Selected() const;
    void SelectItem(const TAttachItem *AItem);

    // The commands.
    void AddFiles(const QStringList &AFileNames);
    void CopySelected();
    void EditSelected();
    void DeleteSelected();
    void MoveSelected(int ADelta);
    bool CanMove(int ADelta) const;

    QAction *CopyAction() const { return FCopy; }
    QAction *EditAction() const { return FEdit; }
    QAction *DeleteAction() const { return FDelete; }
    QAction *UpAction() const { return FUp; }
    QAction *DownAction() const { return FDown; }

private:
    // The type the filter shows; -1 for all.
    int FilterType() const;
    void Rebuild(const TAttachItem *ASelect);
    void UpdateActions();

    TAttachList *FList;
    std::vector<TAttachItem *> FShown;
    QComboBox *FFilter = nullptr;
    QTableWidget *FGrid = nullptr;
    QAction *FAdd = nullptr;
    QAction *FCopy = nullptr;
    QAction *FEdit = nullptr;
    QAction *FDelete = nullptr;
    QAction *FUp = nullptr;
    QAction *FDown = nullptr;
};
