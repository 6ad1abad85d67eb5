#pragma once
// The project's groups of people and their posts. The first group row, "Все группы", lists the
// posts of every group. GUI thread only.
#include <QWidget>

class QAction;
class QTableView;
class TGeneralProject;
class TGroupList;
class TRiskTableModel;

class TGroupPostFrame : public QWidget {
    Q_OBJECT
public:
    explicit TGroupPostFrame(QWidget *AParent = nullptr);

    void Load(TGeneralProject *AReport);
    void Save();
    void RefreshData();

    // −1 for no row or "Все группы", else the group's position.
    int CurrentGroupIndex() const;
    void SetCurrentGroupRow(int ARow); // 0 is "Все группы"

    void AddGroup();
    void DeleteGroup();
    void AddPost();
    void DeletePost();
    bool CanDeleteGroup() const;
    bool CanDeletePost() const;

    TRiskTableModel *GroupModel() const { return FGroups; }
    TRiskTableModel *PostModel() const { return FPosts; }

private:
    struct TPostRow {
        int GroupIndex;
        int Index;
    };
    TGroupList *GroupList() const;
    void RefreshGroups();
    void RefreshPosts(int AGroupIndex);
    void UpdateActions();

    TGeneralProject *FReport = nullptr;
    bool FIsLoading = false;
    QList<TPostRow> FPostRows;
    TRiskTableModel *FGroups;
    TRiskTableModel *FPosts;
    QTableView *FGroupGrid;
    QTableView *FPostGrid;
    QAction *FAddGroup;
    QAction *FDeleteGroup;
    QAction *FAddPost;
    QAction *FDeletePost;
};
