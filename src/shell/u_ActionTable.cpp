/*
 * Holds the command set as constant data: a table with one row per action, and the layouts of the
 * main menu and the popup menus, which refer to those rows by name. The accessors build their data
 * on the first call and then hand out the same object. MergeMenusByGroup joins the main menu with
 * the menus of one view into a single bar, ordered by group number. Rows, menu entries and the
 * rules in u_ActionRules.cpp are tied together by text alone, so a renamed action has to be
 * changed in all of them; the compiler does not notice a mismatch.
 */
#include "shell/u_ActionTable.h"

#include <algorithm>

namespace {
// Makes the QString data at compile time, so the many captions cost no conversion at run time. It
// takes string literals only. The one-letter macro is undefined after the last builder, which is
// why the popup lists further down spell out QStringLiteral.
#define S QStringLiteral
// T and F fill the flag columns of the action rows and the third field of the menu definitions.
constexpr bool T = true;
constexpr bool F = false;

// One row per action: the rows read best as a table, so the formatter leaves them alone.
// clang-format off
std::vector<TActionDef> BuildTable()
{
    // A row gives name, category, caption, shortcut, tag, two flags and icon key. The first flag
    // is T for act_EditCancel, acDeleteElement, act_Shem_Scale and the whole of "XQ_EditObjects",
    // "YV_EditObjects" and "Ism"; the second only for the three views. Names and categories are
    // compared letter by letter in u_ActionRules.cpp, so spellings such as "act_EditCute" and
    // "Shema" must stay as they are there. An icon key may hold only lower-case Latin letters and
    // digits, or ActionIconImage gives a null image; an empty key means no picture.
    return {
        // "File"
        {"act_FileNew", "File", S("Новый"), "Ctrl+N", atNone, F, F, "new"},
        {"act_FileOpen", "File", S("Открыть"), "Ctrl+O", atNone, F, F, "open"},
        // The tool-bar button and the menu item both save; Ctrl+S goes to the menu item only,
        // since a key bound to two actions fires neither.
        {"act_FileSave", "File", S("Сохранить"), "", atNone, F, F, "save"},
        {"act_FileSave1", "File", S("Сохранить"), "Ctrl+S", atNone, F, F, "save"},
        {"act_FileSaveAs", "File", S("Сохранить как..."), "Ctrl+Shift+S", atNone, F, F, "saveas"},
        {"act_FileQuit", "File", S("Выход"), "Alt+F4", atNone, F, F, "quit"},
        // "Edit"
        {"act_EditCancel", "Edit", S("Нет операции"), "Esc", atNone, T, F, "cursor"},
        {"act_EditCopy", "Edit", S("Копировать"), "Ctrl+C", atCopy, F, F, "copy"},
        {"act_EditCute", "Edit", S("Вырезать"), "Ctrl+X", atCute, F, F, "cut"},
        {"act_EditPaste", "Edit", S("Вставить"), "Ctrl+V", atPaste, F, F, "paste"},
        {"act_EditUnDo", "Edit", S("Отменить"), "Ctrl+Z", atNone, F, F, "undo"},
        {"act_EditReDo", "Edit", S("Вернуть"), "Ctrl+Shift+Z", atNone, F, F, "redo"},
        {"act_EditSelectAll", "Edit", S("Выделить всё"), "Ctrl+A", atSelectAll, F, F, "selectall"},
        {"act_EditDelete", "Edit", S("Удалить"), "Del", atDelete, F, F, "delete"},
        {"act_EditProps", "Edit", S("Свойства"), "", atEdit, F, F, "props"},
        // "View"
        {"act_ViewAll", "View", S("Всё (только просмотр)"), "Alt+A", atNone, F, T, "viewall"},
        {"act_ViewOvindra", "View", S("План модели пожара"), "Alt+Z", atNone, F, T, "viewfire"},
        {"act_ViewHollant", "View", S("План модели эвакуации"), "Alt+G", atNone, F, T, "viewevac"},
        {"act_ViewScaleUp", "View", S("Увеличить"), "PgUp", atNone, F, F, "zoomin"},
        {"act_ViewScaleDown", "View", S("Уменьшить"), "PgDown", atNone, F, F, "zoomout"},
        {"act_ViewScaleOriginal", "View", S("Исходный масштаб"), "Ctrl+Home", atNone, F, F, "zoom1"},
        // "Shema"
        {"act_Shem_FloorAdd", "Shema", S("Добавить этаж"), "", atFloorAdd, F, F, "flooradd"},
        {"act_Shem_FloorDelete", "Shema", S("Удалить этаж"), "", atFloorDel, F, F, "floordel"},
        {"act_Shem_FloorEdit", "Shema", S("Управление этажами"), "", atNone, F, F, "flooredit"},
        {"act_Shem_BackImageAdd", "Shema", S("Добавить подложку"), "", atNone, F, F, "image"},
        {"act_Shem_BackImageChange", "Shema", S("Сменить подложку"), "", atNone, F, F, "imagechange"},
        {"act_Shem_BackImageDelete", "Shema", S("Удалить подложку"), "", atNone, F, F, "imagedel"},
        {"act_Shem_BackImageEdit", "Shema", S("Редактировать изображение подложки"), "", atNone, F, F, "imageedit"},
        {"act_Shem_BackImageMove", "Shema", S("Переместить подложку, изменить размер"), "", atNone, F, F, "imagemove"},
        {"act_Shem_BackImageRotate", "Shema", S("Повернуть подложку"), "", atNone, F, F, ""},
        {"act_Shem_CloneToOriginalProject", "Shema", S("Клонировать базовый проект в исходные данные"), "", atNone, F, F, ""},
        {"act_Shem_CloneFromOriginalProject", "Shema", S("Клонировать исходные данные в базовый проект"), "", atNone, F, F, ""},
        // "Export"
        {"act_ExpActiveFloor", "Export", S("Текущий этаж"), "", atNone, F, F, "exportfloor"},
        {"act_ExpAllFloors", "Export", S("Все этажи"), "", atNone, F, F, "exportall"},
        // "Options"
        {"act_ProgramParams", "Options", S("Параметры"), "", atNone, F, F, ""},
        {"act_OptionsOvindra", "Options", S("Параметры программы"), "", atNone, F, F, "settings"},
        {"act_OptionsHollant", "Options", S("Параметры модели эвакуации"), "", atNone, F, F, ""},
        // "Help"
        {"act_Help", "Help", S("Руководство пользователя F1"), "F1", atNone, F, F, "help"},
        {"act_Video", "Help", S("Видеоуроки"), "", atNone, F, F, "video"},
        {"act_HelpAbout", "Help", S("О программе"), "", atNone, F, F, "about"},
        // "XQ_EditObjects"
        {"act_XQ_MoveObject", "XQ_EditObjects", S("Переместить"), "", atNone, T, F, "move"},
        {"act_XQ_AddRoomRect", "XQ_EditObjects", S("Прямоугольное помещение"), "", atNone, T, F, "roomrect"},
        {"act_XQ_AddRoom", "XQ_EditObjects", S("Непрямоугольное помещение"), "", atNone, T, F, "roompoly"},
        {"act_XQ_AddDoorRect", "XQ_EditObjects", S("Прямоугольный дверной проём"), "", atNone, T, F, "doorrect"},
        {"act_XQ_AddDoor", "XQ_EditObjects", S("Дверной проём неправильной формы"), "", atNone, T, F, "doorpoly"},
        {"act_XQ_AddWindowRect", "XQ_EditObjects", S("Прямоугольный оконный проём"), "", atNone, T, F, "windowrect"},
        {"act_XQ_AddWindow", "XQ_EditObjects", S("Оконный проём неправильной формы"), "", atNone, T, F, "windowpoly"},
        {"act_XQ_AddCalcPoint", "XQ_EditObjects", S("Расчётная точка"), "", atNone, T, F, "calcpoint"},
        // "XQ_Operations"
        {"act_XQ_UnionRoom", "XQ_Operations", S("Создать объединенное помещение на основе выделенных"), "", at_XQUnion, F, F, "union"},
        {"act_XQ_UnUnionRoom", "XQ_Operations", S("Исключить из объединенных помещений"), "", at_XQUnUnion, F, F, "ununion"},
        {"act_XQ_ReNumRooms", "XQ_Operations", S("Пронумеровать помещения"), "", atNone, F, F, "renum"},
        // "YV_EditObjects"
        {"act_YV_AddEntrance", "YV_EditObjects", S("Вход"), "", atNone, T, F, "entrance"},
        {"act_YV_AddNode", "YV_EditObjects", S("Узел"), "", atNone, T, F, "node"},
        {"act_YV_AddLine", "YV_EditObjects", S("Участок"), "", atNone, T, F, "line"},
        {"act_YV_AddExit", "YV_EditObjects", S("Выход"), "", atNone, T, F, "exit"},
        // "YV_Operations"
        {"act_YV_GetAreasLength", "YV_Operations", S("Определение длин участков"), "", atNone, F, F, "length"},
        {"act_YV_SetAreasWidth", "YV_Operations", S("Определение ширины участков"), "", atNone, F, F, "width"},
        {"act_YV_SetNodesNumCreate", "YV_Operations", S("Установка всем узлам номера в порядке создания"), "", atNone, F, F, "renum"},
        {"act_YV_DelAllCalcPoints", "YV_Operations", S("Удаление всех расчетных точек "), "", atNone, F, F, ""},
        // "act_pmYV"
        {"act_pm_YV_InsertNode", "act_pmYV", S("Добавление  узла"), "", at_YVAddNode, F, F, "node"},
        {"act_pm_YV_SelectLinkedElems", "act_pmYV", S("Выделение связанных элементов"), "", at_YVSelLinked, F, F, ""},
        {"act_pm_YV_RemoveDash", "act_pmYV", S("Убрать пунктир"), "", at_YVRemoveDash, F, F, ""},
        {"act_pm_YV_EditAllSelectedEnterNodes", "act_pmYV", S("Редактирование свойств выделенных входов"), "", at_YVEditNodes, F, F, ""},
        // "Calculate"
        {"act_YV_EvacuationTime", "Calculate", S("Расчёт времени эвакуации"), "F5", atNone, F, F, "calcevac"},
        {"act_XQ_DoCalcOFP", "Calculate", S("Расчет модели пожара"), "", atNone, F, F, "calcfire"},
        {"act_YV_EvacuationTimeInvalid", "Calculate", S("Расчёт времени транспортировки немобильных людей"), "", atNone, F, F, ""},
        {"act_XQ_CalcSettings", "Calculate", S("Параметры проекта"), "", at_XQParams, F, F, "projectparams"},
        {"acAttachments", "Calculate", S("Вложения"), "", atNone, F, F, "attach"},
        // "Scenario"
        {"act_FMS_AddScenario", "Scenario", S("Добавить сценарий"), "", at_FMAdd, F, F, "scenadd"},
        {"act_FMS_DelScenario", "Scenario", S("Удалить сценарий"), "", at_FMDel, F, F, "scendel"},
        {"act_FMS_MoveUpScenario", "Scenario", S("Переместить сценарий вверх"), "", at_FMUp, F, F, "up"},
        {"act_FMS_MoveDnScenario", "Scenario", S("Переместить сценарий вниз"), "", at_FMDn, F, F, "down"},
        // "Dictionary"
        {"acFPSDict", "Dictionary", S("Справочник систем противопожарной защиты"), "", atNone, F, F, "dict"},
        {"acTmaxDict", "Dictionary", S("Справочник температур наружного воздуха"), "", atNone, F, F, "dict"},
        // "DraftModel"
        {"act_DM_Open", "DraftModel", S("Загрузить"), "", atNone, F, F, ""},
        {"act_DM_View", "DraftModel", S("Открыть на просмотр"), "", atNone, F, F, ""},
        {"act_DM_Back", "DraftModel", S("Взять подложку"), "", atNone, F, F, ""},
        {"act_DM_ItemTrans", "DraftModel", S("Перенести"), "", atNone, F, F, ""},
        {"act_DM_ItemProp", "DraftModel", S("Свойства"), "", atNone, F, F, ""},
        {"act_DM_Close", "DraftModel", S("Закрыть"), "", atNone, F, F, ""},
        // "Ism"
        {"acIsmAddPerson", "Ism", S("Человек"), "", atNone, T, F, "person"},
        {"acIsmAddPersonGroup", "Ism", S("Группа людей"), "", atNone, T, F, "group"},
        {"acIsmAddSafeArea", "Ism", S("Безопасная зона"), "", atNone, T, F, "safe"},
        {"acIsmAddBuildingBorder", "Ism", S("Граница здания неправильной формы"), "", atNone, T, F, "borderpoly"},
        {"acIsmAddBuildingBorderRect", "Ism", S("Граница здания прямоугольной формы"), "", atNone, T, F, "borderrect"},
        {"acIsmAddImpassableObstacle", "Ism", S("Непроходимое препятствие неправильной формы"), "", atNone, T, F, "obstaclepoly"},
        {"acIsmAddImpassableObstacleRect", "Ism", S("Непроходимое препятствие прямоугольной формы"), "", atNone, T, F, "obstaclerect"},
        {"acIsmAddStairWay", "Ism", S("Лестница"), "", atNone, T, F, "stair"},
        {"acIsmAddRamp", "Ism", S("Пандус"), "", atNone, T, F, "ramp"},
        {"acIsmAddEntryWay", "Ism", S("Лестничная площадка неправильной формы"), "", atNone, T, F, "landingpoly"},
        {"acIsmAddEntryWayRect", "Ism", S("Лестничная площадка прямоугольной формы"), "", atNone, T, F, "landingrect"},
        {"acIsmAddInspector", "Ism", S("Регистратор"), "", atNone, T, F, "inspector"},
        {"acIsmAddSize", "Ism", S("Размер"), "", atNone, T, F, "size"},
        // "IsmCalc"
        {"acIsmCalculate", "IsmCalc", S("Расчет эвакуации ИПМ"), "", atNone, F, F, "calcism"},
        // No category
        {"acXqCalcInThread", "", S("Расчет времени ОФП"), "Ctrl+F5", atNone, F, F, "calcfire"},
        {"acXqCalcInThreadAll", "", S("Расчет времени ОФП для всех сценариев"), "", atNone, F, F, "calcall"},
        {"acXqOpenResult", "", S("Результаты расчета модели пожара"), "", atNone, F, F, "results"},
        {"acGeneralReport", "", S("Сводный отчет – расчет пожарного риска"), "", atNone, F, F, "report"},
        {"acYvFromBaseDragOut", "", S("Клонировать модель эвакуации в выделенный сценарий..."), "", at_FMCloneBase, F, F, ""},
        {"acYvFromOriginalDragOut", "", S("Клонировать модель эвакуации из модели исходных данных в выделенный сценарий"), "", atNone, F, F, ""},
        {"acInCalcEnable", "", S("Включить выделенные элементы в расчет"), "", atIncCalc, F, F, "incalc"},
        {"acInCalcDisable", "", S("Исключить выделенные элементы из расчета"), "", atExcCalc, F, F, "excalc"},
        {"acFloorInCalcEnable", "", S("Включить этаж в расчет"), "", atFloorIncCalc, F, F, "incalc"},
        {"acFloorInCalcDisable", "", S("Исключить этаж из расчета"), "", atFloorExcCalc, F, F, "excalc"},
        {"acChangeAreaDirection", "", S("Изменение направления движения на выделенных участках"), "", at_YVChangeDirection, F, F, "direction"},
        {"acDeleteElement", "", S("Удалить элемент"), "", atNone, T, F, "deletetool"},
        {"acXQRenumberCalcPoints", "", S("Перенумеровать расчетные точки зонной модели"), "", atNone, F, F, ""},
        {"act_XQ_DelAllCalcPoints", "", S("Убрать все расчётные точки со всех этажей"), "", atNone, F, F, ""},
        {"act_XQ_FireSite", "", S("Найти помещение с очагом пожара"), "", at_XQFireSite, F, F, "fire"},
        {"act_Shem_Scale", "", S("Установка масштаба"), "", atNone, T, F, "scale"},
        {"act_FindTree", "", S("Найти в дереве"), "", atFindTree, F, F, "find"},
        {"act_OpenHomeDir", "", S("Открыть каталог с настроками (Домашний каталог)"), "", atNone, F, F, ""},
        {"acCheckUpdate", "", S("Проверить наличие обновлений"), "", atNone, F, F, "update"},
    };
}
// clang-format on

std::vector<TMenuDef> BuildMainMenu()
{
    // The number after the caption is the group by which MergeMenusByGroup orders the bar. Groups
    // 4 and 5 are left free for the menus of the current view, and everything from "Экспорт" on
    // shares group 8 so that it stays to their right. Among the items "-" is a separator, ">" with
    // a caption opens a submenu that "<" closes, so the two must pair up, and text after "|"
    // replaces the caption of the table. Being listed does not make an item visible: the rules
    // hide act_OpenHomeDir and act_XQ_DoCalcOFP.
    return {
        {S("Файл"),
         0,
         F,
         {S("act_FileNew"), S("-"), S("act_FileOpen"), S(">Открыть..."), S("<"), S("act_FileSave1"),
          S("act_FileSaveAs"), S("-"), S("act_FileQuit")}},
        {S("Вид"),
         1,
         F,
         {S("act_ViewAll"), S("act_ViewHollant"), S("act_ViewOvindra"), S("-"), S(">Масштаб"),
          S("act_ViewScaleUp"), S("act_ViewScaleDown"), S("act_ViewScaleOriginal"), S("<"), S("-"),
          S("act_OpenHomeDir")}},
        {S("Правка"),
         2,
         F,
         {S("act_EditUnDo"), S("act_EditReDo"), S("-"), S("act_EditCopy"), S("act_EditCute"),
          S("act_EditPaste"), S("-"), S("act_EditSelectAll"), S("-"), S("act_EditDelete")}},
        {S("Схема"),
         3,
         F,
         {S(">Этаж"), S("act_Shem_FloorAdd"), S("act_Shem_FloorDelete"), S("act_Shem_FloorEdit"), S("<"),
          S(">Подложка"), S("act_Shem_BackImageAdd"), S("act_Shem_BackImageChange"),
          S("act_Shem_BackImageDelete"), S("act_Shem_BackImageEdit"), S("act_Shem_BackImageMove"), S("<"),
          S("act_Shem_Scale")}},
        {S("Экспорт"),
         8,
         F,
         {S("act_ExpActiveFloor"), S("act_ExpAllFloors"),
          S("!Экспорт размеров и помещений для построения общего отчёта")}},
        {S("Справочники"), 8, F, {S("acFPSDict"), S("acTmaxDict")}},
        {QString(), 8, F, {S("act_ProgramParams")}},
        {S("Настройки"), 8, T, {S("act_OptionsOvindra"), S("act_OpenHomeDir")}},
        {S("Проект"),
         8,
         F,
         {S("act_YV_EvacuationTime"), S("act_XQ_DoCalcOFP"), S("acXqCalcInThread"), S("acXqCalcInThreadAll"),
          S("act_YV_EvacuationTimeInvalid"), S("-"), S("acGeneralReport"), S("-"), S("act_XQ_CalcSettings"),
          S("-"), S("acAttachments")}},
        {S("Черновик"), 8, T, {S("act_DM_Open"), S("act_DM_View"), S("act_DM_Back"), S("act_DM_Close")}},
        {S("Справка"),
         8,
         F,
         {S("act_Help|Руководство пользователя"), S("act_Video"), S("-"), S("acCheckUpdate"), S("-"),
          S("act_HelpAbout")}},
    };
}

// The menus merged in while the fire view is shown, that is when ComputeViewLayout answers
// TMergedMenu::XQ.
std::vector<TMenuDef> BuildXQMenu()
{
    // Groups 4 and 5 are the same as in BuildYVMenu, so either set takes the same place between
    // "Схема" and "Экспорт". The items of "Операции" do not all follow the same switch:
    // act_XQ_ReNumRooms and the two union actions belong to the category "XQ_Operations", which is
    // off in a scenario, while act_XQ_DelAllCalcPoints and acXQRenumberCalcPoints have no category
    // and are not reached by it. acInCalcEnable and acInCalcDisable depend on the selection in
    // ComputeActionUpdate.
    return {
        {S("Элементы"),
         4,
         F,
         {S("act_EditCancel"), S("act_XQ_MoveObject"), S("-"), S(">Помещение"), S("act_XQ_AddRoomRect"),
          S("act_XQ_AddRoom"), S("<"), S(">Дверной проём"), S("act_XQ_AddDoorRect"), S("act_XQ_AddDoor"),
          S("<"), S(">Оконный проём"), S("act_XQ_AddWindowRect"), S("act_XQ_AddWindow"), S("<"),
          S("act_XQ_AddCalcPoint")}},
        {S("Операции"),
         5,
         F,
         {S("act_XQ_ReNumRooms"), S("act_XQ_DelAllCalcPoints"), S("acXQRenumberCalcPoints"), S("-"),
          S("act_XQ_UnionRoom"), S("act_XQ_UnUnionRoom"), S("-"), S("acInCalcEnable"), S("acInCalcDisable")}},
    };
}

// The counterpart for the evacuation view, chosen when ComputeViewLayout answers TMergedMenu::YV.
std::vector<TMenuDef> BuildYVMenu()
{
    // The act_pm_YV_ items also stand in the popup menu, and their state follows the plan in both
    // places: act_pm_YV_InsertNode, for one, is enabled only while a path segment lies under the
    // mouse. act_YV_SetNodesNumCreate and act_YV_DelAllCalcPoints have no rule of their own in
    // u_ActionRules.cpp and depend on the category "YV_Operations" alone.
    return {
        {S("Элементы"),
         4,
         F,
         {S("act_EditCancel"), S("-"), S("act_YV_AddEntrance"), S("act_YV_AddNode"), S("act_YV_AddLine"),
          S("act_YV_AddExit"), S("-"), S("acDeleteElement")}},
        {S("Операции"),
         5,
         F,
         {S("act_YV_GetAreasLength"), S("act_YV_SetAreasWidth"), S("act_YV_SetNodesNumCreate"),
          S("act_YV_DelAllCalcPoints"), S("acChangeAreaDirection"), S("act_pm_YV_InsertNode"),
          S("act_pm_YV_SelectLinkedElems"), S("act_pm_YV_RemoveDash"),
          S("act_pm_YV_EditAllSelectedEnterNodes")}},
    };
}
#undef S
} // namespace

// The rows in the order they are written above.
const std::vector<TActionDef> &ActionTable()
{
    // Built on the first call and kept to the end of the program. The vector is const and never
    // rebuilt, so references and pointers to its rows, such as those from FindActionDef, stay
    // valid.
    static const std::vector<TActionDef> table = BuildTable();
    return table;
}

// Looks a row up by its exact, case-sensitive name and returns null when there is none. Menu
// entries cannot be passed in as they stand: "-", ">Масштаб" and "-pmsepUnion" are no actions, and
// "act_Help|Руководство пользователя" is found only after the part from "|" on has been cut off.
const TActionDef *FindActionDef(const QString &name)
{
    // A plain scan from the top, so if two rows had the same name the first would win and the
    // second could not be reached. The names are read as Latin-1, which the ASCII names of the
    // table fit.
    for (const TActionDef &def : ActionTable())
        if (name == QLatin1String(def.Name))
            return &def;
    return nullptr;
}

// The menus that do not depend on the view; groups 4 and 5 are missing here until
// MergeMenusByGroup adds them.
const std::vector<TMenuDef> &MainMenuDef()
{
    static const std::vector<TMenuDef> menu = BuildMainMenu();
    return menu;
}

const std::vector<TMenuDef> &XQMainMenuDef()
{
    static const std::vector<TMenuDef> menu = BuildXQMenu();
    return menu;
}

const std::vector<TMenuDef> &YVMainMenuDef()
{
    static const std::vector<TMenuDef> menu = BuildYVMenu();
    return menu;
}

// One popup list for commands of quite different targets: scenarios, floors, the clipboard,
// evacuation paths, rooms and the draft. It is meant to be cut down before it is shown, since much
// of it makes sense in one view or on one kind of item only.
const QStringList &FMPopupMenuDef()
{
    // The two separators with a name can be shown and hidden by ComputeViewLayout like actions:
    // "pmsepUnion" goes with the evacuation commands above it, "pmsepInCalc" with the fire-view
    // commands below it. The names here must match the ones used there, without the leading "-".
    // The last entry shows act_XQ_CalcSettings as "Свойства" instead of its table caption
    // "Параметры проекта"; it keeps its own tag at_XQParams, so it stays distinct from
    // act_EditProps, which has the same caption and the tag atEdit.
    static const QStringList items{
        QStringLiteral("act_FMS_AddScenario"),
        QStringLiteral("act_FMS_DelScenario"),
        QStringLiteral("act_FMS_MoveUpScenario"),
        QStringLiteral("act_FMS_MoveDnScenario"),
        QStringLiteral("acYvFromBaseDragOut"),
        QStringLiteral("-"),
        QStringLiteral("act_Shem_FloorAdd"),
        QStringLiteral("act_Shem_FloorDelete"),
        QStringLiteral("acFloorInCalcEnable"),
        QStringLiteral("acFloorInCalcDisable"),
        QStringLiteral("-"),
        QStringLiteral("act_EditUnDo"),
        QStringLiteral("act_EditReDo"),
        QStringLiteral("-"),
        QStringLiteral("act_EditCute"),
        QStringLiteral("act_EditCopy"),
        QStringLiteral("act_EditPaste"),
        QStringLiteral("act_EditSelectAll"),
        QStringLiteral("act_FindTree"),
        QStringLiteral("-"),
        QStringLiteral("act_EditDelete"),
        QStringLiteral("-"),
        QStringLiteral("act_pm_YV_InsertNode"),
        QStringLiteral("act_pm_YV_SelectLinkedElems"),
        QStringLiteral("act_pm_YV_RemoveDash"),
        QStringLiteral("act_pm_YV_EditAllSelectedEnterNodes"),
        QStringLiteral("acChangeAreaDirection"),
        QStringLiteral("-pmsepUnion"),
        QStringLiteral("act_XQ_UnionRoom"),
        QStringLiteral("act_XQ_UnUnionRoom"),
        QStringLiteral("act_XQ_FireSite"),
        QStringLiteral("-pmsepInCalc"),
        QStringLiteral("acInCalcEnable"),
        QStringLiteral("acInCalcDisable"),
        QStringLiteral("-"),
        QStringLiteral("act_DM_ItemTrans"),
        QStringLiteral("act_DM_ItemProp"),
        QStringLiteral("act_EditProps"),
        QStringLiteral("act_XQ_CalcSettings|Свойства"),
    };
    return items;
}

// A short list of commands that act on whole models: adding and deleting scenarios and copying
// between the initial data, the base model and a scenario.
const QStringList &FMSTreeViewPopupMenuDef()
{
    // The two act_Shem_Clone commands and acYvFromOriginalDragOut appear in no other menu of this
    // unit, so removing one here takes it off the menus altogether. Both acYv commands are enabled
    // only while a scenario is active.
    static const QStringList items{
        QStringLiteral("act_FMS_AddScenario"),
        QStringLiteral("act_FMS_DelScenario"),
        QStringLiteral("-"),
        QStringLiteral("act_Shem_CloneFromOriginalProject"),
        QStringLiteral("act_Shem_CloneToOriginalProject"),
        QStringLiteral("-"),
        QStringLiteral("acYvFromBaseDragOut"),
        QStringLiteral("acYvFromOriginalDragOut"),
    };
    return items;
}

// Returns a new bar and leaves both inputs unchanged. A merged menu takes the place of every main
// menu with its group number, or is added when there is none. Merging the XQ menus (4, 5) into the
// main menu (0, 1, 2, 3 and seven times 8) replaces nothing and gives 0, 1, 2, 3, 4, 5 and then
// the seven of group 8, 13 menus in all. main has to be sorted by rising group, because places are
// found by the first higher number.
std::vector<TMenuDef> MergeMenusByGroup(const std::vector<TMenuDef> &main,
                                        const std::vector<TMenuDef> &merged)
{
    std::vector<TMenuDef> result;
    for (const TMenuDef &item : main) {
        // All main menus of a shared group go, not just one: a merged menu of group 8 would drop
        // everything from "Экспорт" to "Справка".
        const bool replaced = std::any_of(merged.begin(), merged.end(),
                                          [&](const TMenuDef &m) { return m.GroupIndex == item.GroupIndex; });
        if (!replaced)
            result.push_back(item);
    }
    // Runs after the replaced menus are gone, so a merged menu never lands beside the one it
    // replaces. With an empty merged list the result is a copy of main.
    for (const TMenuDef &item : merged) {
        // After every item of a lower or equal group: merged items keep their own order.
        auto pos = std::find_if(result.begin(), result.end(),
                                [&](const TMenuDef &r) { return r.GroupIndex > item.GroupIndex; });
        // When no group is higher, pos is the end and the menu is appended. Inserting invalidates
        // iterators of the vector, so the place is searched afresh for each menu.
        result.insert(pos, item);
    }
    return result;
}
