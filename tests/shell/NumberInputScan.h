#pragma once
// What the walk over every dialog looks for: a field a user types a number into that is not one of
// the program's number fields (TNumberEdit, TNumberSpinBox, TWholeSpinBox, a widget given a range
// through SetNumberFieldRange), and the classes of windows the sources declare with input fields,
// so that a new window cannot be left out of the walk.
#include "base/FloatUtils.h"
#include "base/ui/NumberField.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace NumberInputScan {

// The class of AObject as the sources name it (no namespace).
inline QString ClassName(const QObject *AObject)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> name(
        abi::__cxa_demangle(typeid(*AObject).name(), nullptr, nullptr, &status), std::free);
    QString text =
        status == 0 && name ? QString::fromLatin1(name.get()) : QString::fromLatin1(typeid(*AObject).name());
    const int colons = text.lastIndexOf(QStringLiteral("::"));
    return colons >= 0 ? text.mid(colons + 2) : text;
}

// The classes of AWindow and of every widget inside it.
inline void CollectClasses(const QWidget *AWindow, QSet<QString> &AClasses)
{
    AClasses << ClassName(AWindow);
    for (const QWidget *w : AWindow->findChildren<QWidget *>())
        AClasses << ClassName(w);
}

// A caption that names a quantity or a unit: the field takes a number.
inline bool NumberCaption(const QString &ACaption)
{
    static const QRegularExpression words(
        QStringLiteral("(,\\s*(м|м2|м²|м3|м³|с|c|мин|час|ч|кг|Лк|K|К|C|%|мм|см|Вт|МДж)\\b|"
                       "\\b(м/с|кг/кг|кг/м|Вт/м|Нп)|Количество|Число|Время|Высота|Ширина|Длина|Площадь|"
                       "Температура|Частота|Вероятность|Плотность|Скорость|Расстояние|Коэффициент)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return words.match(ACaption).hasMatch();
}

inline bool InsideBox(const QWidget *AWidget)
{
    const QWidget *parent = AWidget->parentWidget();
    return qobject_cast<const QAbstractSpinBox *>(parent) != nullptr ||
           qobject_cast<const QComboBox *>(parent) != nullptr;
}

inline QString Describe(const QWidget *AField, const QString &AWhy)
{
    QString name = NumberFieldName(AField);
    if (name.isEmpty())
        name = AField->objectName();
    return QStringLiteral("%1 «%2» в %3: %4").arg(ClassName(AField), name, ClassName(AField->window()), AWhy);
}

// Why a text field of AText, captioned ACaption and checked by AValidator, reads as a number
// field; empty when it does not.
inline QString WhyNumeric(const QValidator *AValidator, const QString &AText, const QString &ACaption)
{
    if (AValidator != nullptr)
        return QStringLiteral("поле с фильтром ввода, а не поле числа программы");
    double v = 0;
    if (!AText.trimmed().isEmpty() && TryParseUserNumber(AText.trimmed(), v))
        return QStringLiteral("поле показывает число «%1», но не читает его как поле числа программы")
            .arg(AText);
    if (NumberCaption(ACaption))
        return QStringLiteral("подпись называет величину, но поле не поле числа программы");
    return {};
}

// Every field inside ARoot a number is typed into that does not read it through the program's
// number fields, described with its class, caption and window.
inline QStringList PlainNumberInputs(const QWidget *ARoot)
{
    QStringList found;
    QList<QWidget *> widgets = ARoot->findChildren<QWidget *>();
    widgets.prepend(const_cast<QWidget *>(ARoot));
    for (const QWidget *w : widgets) {
        // An item view's cell editor lives only while a cell is edited.
        if (qobject_cast<const QAbstractItemView *>(w->parentWidget() ? w->parentWidget()->parentWidget()
                                                                      : nullptr))
            continue;
        if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w)) {
            if (qobject_cast<const QDateTimeEdit *>(spin) == nullptr && !IsNumberField(spin))
                found << Describe(spin, QStringLiteral("счетчик, а не поле числа программы"));
            continue;
        }
        if (const auto *combo = qobject_cast<const QComboBox *>(w)) {
            if (!combo->isEditable() || IsNumberField(combo))
                continue;
            const QString why = WhyNumeric(combo->lineEdit() ? combo->lineEdit()->validator() : nullptr,
                                           combo->currentText(), NumberFieldName(combo));
            if (!why.isEmpty())
                found << Describe(combo, why);
            continue;
        }
        const auto *edit = qobject_cast<const QLineEdit *>(w);
        if (edit == nullptr || InsideBox(edit) || IsNumberField(edit) || edit->isReadOnly())
            continue;
        const QString why = WhyNumeric(edit->validator(), edit->text(), NumberFieldName(edit));
        if (!why.isEmpty())
            found << Describe(edit, why);
    }
    return found;
}

// The window classes the program declares in its windows' folders (src/<folder>/ui): every dialog
// (a QDialog, or a plan object's property dialog), and every other window or page declared in a
// header whose sources make input fields. Each of them is walked.
inline QStringList WindowClassesWithInputs(const QString &ASrc)
{
    static const QRegularExpression input(QStringLiteral(
        "new (QLineEdit|QSpinBox|QDoubleSpinBox|QComboBox|T\\w*(SpinBox|Edit|Box))\\b|NewNumberEdit\\(|"
        "Add(CalcEdit|SpinEdit|ComboBox)Prop\\(|setEditable\\(true\\)"));
    static const QRegularExpression declared(
        QStringLiteral("^class (\\w+)( final)? : public (\\w+)(<\\w+>)?(?=[\\s{,])"),
        QRegularExpression::MultilineOption);
    static const QSet<QString> dialogs{QStringLiteral("QDialog"), QStringLiteral("TObjectPropsForm")};
    static const QSet<QString> windows{
        QStringLiteral("QWidget"),     QStringLiteral("QFrame"),
        QStringLiteral("QGroupBox"),   QStringLiteral("QScrollArea"),
        QStringLiteral("QMainWindow"), QStringLiteral("TDraftInfoListCustomControl")};
    QStringList classes;
    QDirIterator it(ASrc, {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString header = it.next();
        if (!header.contains(QLatin1String("/ui/")))
            continue;
        QFile h(header);
        if (!h.open(QIODevice::ReadOnly))
            continue;
        // The header's own source and the sources named after it ("fGeneralReportPages.cpp").
        const QFileInfo info(header);
        bool makesInputs = false;
        for (const QFileInfo &cpp :
             info.dir().entryInfoList({info.completeBaseName() + QStringLiteral("*.cpp")}, QDir::Files)) {
            QFile source(cpp.filePath());
            if (source.open(QIODevice::ReadOnly) &&
                input.match(QString::fromUtf8(source.readAll())).hasMatch())
                makesInputs = true;
        }
        QRegularExpressionMatchIterator m = declared.globalMatch(QString::fromUtf8(h.readAll()));
        while (m.hasNext()) {
            const QRegularExpressionMatch match = m.next();
            const QString base = match.captured(3);
            if (dialogs.contains(base) || (makesInputs && windows.contains(base)))
                classes << match.captured(1);
        }
    }
    classes.sort();
    return classes;
}

} // namespace NumberInputScan
