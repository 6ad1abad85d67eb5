// The attributes of each dictionary kind as the viewer asks for them: their number, the name at an
// index, the column caption and kind of a name, and the list's columns made of them.
#include "shell/u_DictItems.h"
#include "shell/u_FPSDict.h"
#include "shell/u_TmaxDict.h"

#include <gtest/gtest.h>

namespace {

// One attribute as a kind reports it. Whole vectors of these rows go to EXPECT_EQ, so the type
// needs the operator== and PrintTo defined below.
struct TAttrRow {
    QString Name;
    QString Caption;
    TAttrType Type;
};

// What the class operations of kind T answer, index by index, until AttrName says no more.
template <class T> std::vector<TAttrRow> AttrsOf()
{
    std::vector<TAttrRow> rows;
    QString name;
    // The loop stops at the first index AttrName refuses, so the names must run from 0 without a
    // gap. The row count is then held against AttrCount, and an attribute known to only one of the
    // two fails there.
    for (int i = 0; T::AttrName(i, name); ++i) {
        // The type starts as atShortStr, which no expected row has, so an AttrInfo that answers
        // true without setting the type shows up as a mismatch.
        TAttrRow row{name, QString(), atShortStr};
        EXPECT_TRUE(T::AttrInfo(name, row.Caption, row.Type)) << name.toStdString();
        rows.push_back(row);
    }
    EXPECT_EQ(int(rows.size()), T::AttrCount());
    EXPECT_FALSE(T::AttrName(-1, name));
    // A marker text: a refused name must leave the caller's caption as it was, not clear it.
    QString caption = QStringLiteral("unchanged");
    TAttrType type = atNumeric;
    EXPECT_FALSE(T::AttrInfo(QStringLiteral("NOSUCH"), caption, type));
    EXPECT_EQ(caption, QStringLiteral("unchanged"));
    // Names are compared exactly.
    EXPECT_FALSE(T::AttrInfo(QStringLiteral("name"), caption, type));
    return rows;
}

// GoogleTest compares the vectors element by element and finds this operator through the row's own
// namespace.
bool operator==(const TAttrRow &A, const TAttrRow &B)
{
    return A.Name == B.Name && A.Caption == B.Caption && A.Type == B.Type;
}

// GoogleTest finds this by argument lookup when a comparison fails. Without it the rows would be
// printed as raw bytes. The type appears as its number.
void PrintTo(const TAttrRow &A, std::ostream *AOut)
{
    *AOut << A.Name.toStdString() << " \"" << A.Caption.toStdString() << "\" " << int(A.Type);
}

} // namespace

TEST(DictAttrs, EachKindNamesItsAttributesWithTheirCaptionsAndKinds)
{
    EXPECT_EQ(AttrsOf<TDictItem>(),
              (std::vector<TAttrRow>{{QStringLiteral("NAME"), QStringLiteral("Наименование"), atLongStr}}));
    EXPECT_EQ(AttrsOf<TTmaxItem>(),
              (std::vector<TAttrRow>{
                  {QStringLiteral("NAME"), QStringLiteral("Регион"), atLongStr},
                  {QStringLiteral("PLACE"), QStringLiteral("Населенный пункт"), atLongStr},
                  {QStringLiteral("TMAX"), QStringLiteral("Максимальная температура, °С"), atNumeric},
              }));
    EXPECT_EQ(AttrsOf<TFPSItem>(),
              (std::vector<TAttrRow>{
                  {QStringLiteral("NAME"), QStringLiteral("Наименование"), atLongStr},
                  {QStringLiteral("TF"), QStringLiteral("Наработка на отказ, час"), atNumeric},
                  {QStringLiteral("PE"), QStringLiteral("Вероятность безотказной работы"), atNumeric},
              }));
}

TEST(DictAttrs, TheListsColumnsAreTheirKindsAttributes)
{
    TTmaxItemList tmax;
    TFPSItemList fps;
    // The tables below run parallel to this array: the first index is the list, the second the
    // column. A list added here needs a row in both and a higher bound in the loop.
    const IDictItemList *lists[] = {&tmax, &fps};
    const std::vector<std::vector<TAttrType>> types = {{atLongStr, atLongStr, atNumeric},
                                                       {atLongStr, atNumeric, atNumeric}};
    const std::vector<std::vector<QString>> captions = {
        {QStringLiteral("Регион"), QStringLiteral("Населенный пункт"),
         QStringLiteral("Максимальная температура, °С")},
        {QStringLiteral("Наименование"), QStringLiteral("Наработка на отказ, час"),
         QStringLiteral("Вероятность безотказной работы")}};
    for (size_t k = 0; k < 2; ++k) {
        const IDictItemList &list = *lists[k];
        ASSERT_EQ(list.ItemAttrCount(), 3);
        for (int i = 0; i < 3; ++i) {
            QString caption;
            TAttrType type = atShortStr;
            ASSERT_TRUE(list.ItemAttrInfo(i, caption, type)) << i;
            EXPECT_EQ(caption, captions[k][size_t(i)]);
            EXPECT_EQ(type, types[k][size_t(i)]) << caption.toStdString();
        }
        QString caption;
        TAttrType type = atShortStr;
        // With three attributes the valid indexes are 0 to 2, so 3 is the first one past the end.
        EXPECT_FALSE(list.ItemAttrInfo(3, caption, type));
    }

    // An item's values follow the same order.
    TTmaxItem item;
    item.SetName(QStringLiteral("Москва"));
    item.SetPlace(QStringLiteral("Зеленоград"));
    item.SetTmax(28.5);
    QString value;
    // Index 1 is PLACE, as in the rows of AttrsOf for this kind.
    ASSERT_TRUE(item.AttrValue(1, value));
    EXPECT_EQ(value, QStringLiteral("Зеленоград"));
    EXPECT_FALSE(item.AttrValue(3, value));
}
