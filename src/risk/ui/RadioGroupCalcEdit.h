#pragma once
// A number edit with a drop-down radio list of fixed values, and the item delegate that puts it
// into a grid cell. The exit-probability editors use it. GUI thread only.
#include <QFrame>
#include <QStyledItemDelegate>
#include <QVariant>

#include <functional>

class QLineEdit;
class QToolButton;
class TRadioGroup;

// The two fixed exit probabilities of the drop-down list.
extern const QStringList kExitProbabilityItems;
// The exit probability of a new room.
constexpr double kDefaultExitProbability = 0.001;
// The value that every one of AValues holds; the default when they differ or there are none.
double CommonExitProbability(const QList<double> &AValues);
// Item 0 gives 0.03, item 1 0.001, any other 0.
double ExitProbabilityOfItem(int AItemIndex);
// 0.03 selects item 0, 0.001 item 1; any other value, an empty one or one that is no number
// selects AOtherItem (−1 in the rooms grid, 0 in the scenario's room frame).
int ExitProbabilityItem(const QVariant &AValue, int AOtherItem);

// The drop-down body: its content must be a radio group.
class TCustomCalcEditPopup : public QFrame {
    Q_OBJECT
public:
    using TGetValueEvent = std::function<void(int AItemIndex, QVariant &AValue)>;
    using TSetValueEvent = std::function<void(int &AItemIndex, const QVariant &AValue)>;

    explicit TCustomCalcEditPopup(QWidget *AParent);

    QWidget *Content() const { return FContent; }
    void SetContent(QWidget *AValue);
    TGetValueEvent OnGetValue;
    TSetValueEvent OnSetValue;

    QVariant GetValue() const { return DoGetValue(); }
    void SetValue(const QVariant &AValue) { DoSetValue(AValue); }
    QString GetPopupText() const;

protected:
    virtual QVariant DoGetValue() const;
    virtual void DoSetValue(const QVariant &AValue);

private:
    TRadioGroup *RadioContent() const;
    QWidget *FContent = nullptr;
};

class TMyDBCalcEdit : public QWidget {
    Q_OBJECT
public:
    explicit TMyDBCalcEdit(QWidget *AOwner, QWidget *APopupContent = nullptr);

    TCustomCalcEditPopup *Popup() const { return FPopup; }
    QWidget *PopupContent() const { return FPopup->Content(); }
    QLineEdit *Edit() const { return FEdit; }
    QToolButton *Button() const { return FButton; }
    QString Text() const;
    void SetText(const QString &AText);

    void DropDown();
    // Closes the drop-down; with AAccept the edit takes the drop-down's value.
    void PopupCloseUp(bool AAccept);

signals:
    void ValueAccepted();

private:
    QLineEdit *FEdit;
    QToolButton *FButton;
    TCustomCalcEditPopup *FPopup;
};

// Cell editor of one exit-probability column: a TMyDBCalcEdit with the two fixed values.
class TExitProbabilityDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TExitProbabilityDelegate(int AOtherItem, QObject *AParent)
        : QStyledItemDelegate(AParent), FOtherItem(AOtherItem)
    {
    }

    QWidget *createEditor(QWidget *AParent, const QStyleOptionViewItem &AOption,
                          const QModelIndex &AIndex) const override;
    void setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const override;
    void setModelData(QWidget *AEditor, QAbstractItemModel *AModel, const QModelIndex &AIndex) const override;

private:
    int FOtherItem;
};
