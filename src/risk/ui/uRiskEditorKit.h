#pragma once
// Shared pieces of the assessment's input editors: the editor and report hosts, a radio group box, and a
// table model whose columns read and write model objects by row position. GUI thread only.
#include <QAbstractTableModel>
#include <QGroupBox>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class QButtonGroup;
class QDialog;
class QWidget;
class TScenario;

// A fire-protection device picked from the dictionary: name, mean time between failures (h) and
// the stored probability (used while the time is not above 0).
struct TPickedDevice {
    QString Name;
    double Tf = 0;
    double Pe = 0;
};

// The report text editor over ARtf, a text of the assessment file whose other texts take
// AOtherTextBytes.
bool RiskEditRtf(QWidget *AParent, const QString &ACaption, QString &ARtf, qint64 AOtherTextBytes);
void RiskShowIsmReport(QWidget *AParent, TScenario *AScenario);
// What a window says of a function the program does not have yet.
QString RiskNotAvailableText();

// A number typed with "." or "," as separator into AValue; otherwise a Russian message naming the
// field and false, AValue untouched.
bool RiskParseFloat(QWidget *AParent, const QString &AText, const QString &AField, double &AValue);
bool RiskParseInt(QWidget *AParent, const QString &AText, const QString &AField, int &AValue);

// A titled group of radio buttons with an item index (−1: none chosen).
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString &ACaption, const QStringList &AItems, QWidget *AParent = nullptr);
    int ItemIndex() const;
    void SetItemIndex(int AIndex); // emits nothing
    int Count() const;
    QStringList Items() const { return FItems; }

signals:
    void Clicked(int AIndex); // by the user or a test click

private:
    QButtonGroup *FGroup;
    QStringList FItems;
};

// One column of a TRiskTableModel. Numeric columns edit as text: text that is no number is refused
// with a message; values above Max become Max.
struct TRiskColumn {
    enum TKind { ckText, ckFloat, ckInt, ckCheck };
    QString Caption;
    TKind Kind = ckText;
    std::function<QVariant(int ARow)> Get;
    std::function<void(int ARow, const QVariant &AValue)> Set; // empty: read-only
    double Max = 0;                                            // above 0: the upper bound
    int Decimals = 4;                                          // shown decimals of a float
};

class TRiskTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TRiskTableModel(QObject *AParent = nullptr) : QAbstractTableModel(AParent) {}

    QVector<TRiskColumn> Columns;
    std::function<int()> Rows;
    std::function<QVariant(int ARow)> RowBackground; // optional
    std::function<bool(int ARow)> RowReadOnly;       // optional
    QWidget *MessageParent = nullptr;
    // Writes are refused while the owner fills the model.
    bool Loading = false;
    // After every write-back (the owner marks its document changed).
    std::function<void(int ARow, int AColumn)> AfterWrite;

    // AWhileReset runs between the begin and the end of the reset (to change the columns).
    void Reload(const std::function<void()> &AWhileReset = {})
    {
        beginResetModel();
        if (AWhileReset)
            AWhileReset();
        endResetModel();
    }

    int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &AIndex) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation,
                        int ARole = Qt::DisplayRole) const override;
};

// Figures as the editors show them: up to ADecimals, no trailing zeros, "," as separator.
QString RiskFloatText(double AValue, int ADecimals);
