#pragma once
// The read-only windows of a survey draft: one item's values, the project's facts and floors,
// and the comments with their media files. GUI thread only.
#include "draft/u_DraftModel.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTabBar;
class QVBoxLayout;

// "0.######": up to six decimals, no trailing zeros.
QString FormatDraftNumber(double AValue);
// The rows of an item's window in order: caption and value text; "Тип элемента" first.
QList<QPair<QString, QString>> DraftItemPropRows(const TDraftItem &AItem);
// "Круглосуточно", or "с hh:mm по hh:mm".
QString DraftWorkingHoursText(const TWorkingHours &AHours);
// Media files are handed to the desktop only for these picture, sound, video and document types.
bool DraftIsOpenableMedia(const QString &AFileName);

class TDraftItemPropForm : public QDialog {
public:
    TDraftItemPropForm(QWidget *AOwner, TDraftModel *ADraftModel, TDraftItem *ADraftItem);
    QPushButton *CommentsButton() const { return FComments; }
    TDraftItem *Item() const { return FDraftItem; }

private:
    TDraftModel *FDraftModel;
    TDraftItem *FDraftItem;
    QPushButton *FComments = nullptr;
};

void ShowDraftItemProps(QWidget *AOwner, TDraftModel *AModel, TDraftItem *AItem);

class TDraftCommentsViewerForm : public QDialog {
public:
    TDraftCommentsViewerForm(QWidget *AOwner, TDraftModel *ADraftModel, TDraftCommentList *ADraftComments);
    ~TDraftCommentsViewerForm() override;
    QTabBar *Tabs() const { return FTabs; }
    QListWidget *List() const { return FList; }
    QPushButton *OpenButton() const { return FOpen; }
    QPushButton *OpenAsButton() const { return FOpenAs; }
    // Opens the selected comment's file; False when it is no media or not opened.
    bool OpenSelected(bool AOpenAs);
    // What the window says when a file is refused (tests replace it).
    std::function<void(const QString &AText)> OnMessage;

private:
    void FillList();
    TDraftComment *SelectedComment() const;

    TDraftModel *FDraftModel;
    TDraftCommentList *FDraftComments;
    QTabBar *FTabs = nullptr;
    QListWidget *FList = nullptr;
    QPushButton *FOpen = nullptr, *FOpenAs = nullptr;
    QList<TDraftComment *> FShown;
};

// Shows the comments of a list modally with the caption ACaption.
void ShowDraftComments(QWidget *AOwner, TDraftModel *AModel, TDraftCommentList *AComments,
                       const QString &ACaption);

class TDraftProjectPropForm : public QDialog {
public:
    TDraftProjectPropForm(QWidget *AOwner, TDraftModel *ADraftModel);

private:
    TDraftModel *FDraftModel;
};

// A project fact: its value's name and a button for its comments.
class TDraftInfoControl : public QWidget {
public:
    TDraftInfoControl(QWidget *AOwner, TDraftModel *ADraftModel, TDraftInfo *ADraftInfo,
                      const QString &ACaption, const QString &ADict);
    QLineEdit *Edit() const { return FEdit; }
    QPushButton *Button() const { return FButton; }

private:
    QLineEdit *FEdit;
    QPushButton *FButton;
};

// A list of infos (construction types) or of floors with the comments of the selected entry.
class TDraftInfoListCustomControl : public QWidget {
public:
    TDraftInfoListCustomControl(QWidget *AOwner, TDraftModel *ADraftModel, const QString &ACaption);
    QListWidget *List() const { return FList; }
    QPushButton *Button() const { return FButton; }

protected:
    virtual TDraftCommentList *SelectedComments() const = 0;
    void ShowComments();
    TDraftModel *FDraftModel;
    QString FCaption;
    QListWidget *FList;
    QPushButton *FButton;
};

class TDraftInfoListControl : public TDraftInfoListCustomControl {
public:
    TDraftInfoListControl(QWidget *AOwner, TDraftModel *ADraftModel, TDraftInfoList *AList,
                          const QString &ACaption, const QString &ADict);

protected:
    TDraftCommentList *SelectedComments() const override;

private:
    TDraftInfoList *FDraftInfoList;
};

class TDraftFloorListControl : public TDraftInfoListCustomControl {
public:
    TDraftFloorListControl(QWidget *AOwner, TDraftModel *ADraftModel, TDraftFloorList *AList,
                           const QString &ACaption);

protected:
    TDraftCommentList *SelectedComments() const override;

private:
    TDraftFloorList *FDraftFloorList;
};
