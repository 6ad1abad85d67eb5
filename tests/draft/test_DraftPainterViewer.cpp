// The draft's windows: the viewer (floors, icon scale, layer sets), the item window's rows by
// kind, the comment tabs and what the comment window hands to the desktop.
#include "DraftTestUtils.h"

#include "common/HostServicesScope.h"
#include "common/RecordingPrompts.h"
#include "draft/u_DraftLayers.h"
#include "draft/ui/u_DraftCommands.h"
#include "draft/ui/u_DraftLayerEditForm.h"
#include "draft/ui/u_DraftPainter.h"
#include "draft/ui/u_DraftPropForms.h"
#include "draft/ui/u_DraftViewerForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

namespace {

// Does nothing unless the variable names a file; the shot then goes into that file's folder. The
// widget is shown and its events are processed first, so that it is laid out before it is grabbed.
// It stays visible afterwards.
void SaveShot(QWidget &AWidget, const QString &AName)
{
    const QString shot = qEnvironmentVariable("QV_SHELL_SCREENSHOT");
    if (shot.isEmpty())
        return;
    AWidget.show();
    QApplication::processEvents();
    AWidget.grab().save(QFileInfo(shot).absoluteDir().filePath(AName));
}

// Keeps the order of the rows, so comparing the result checks their order as well as their names.
QStringList Captions(const QList<QPair<QString, QString>> &ARows)
{
    QStringList captions;
    for (const auto &row : ARows)
        captions << row.first;
    return captions;
}

QString Value(const QList<QPair<QString, QString>> &ARows, const QString &ACaption)
{
    for (const auto &row : ARows)
        if (row.first == ACaption)
            return row.second;
    return QStringLiteral("<none>");
}

TEST(DraftItemWindow, RowsByKind)
{
    TDraftItemDoor door;
    door.IsAntiFire = true;
    door.Direction = drUp;
    door.Width = 0.9;
    door.Canvas = 1.0 / 3;
    const auto doorRows = DraftItemPropRows(door);
    EXPECT_EQ(Captions(doorRows), (QStringList{"Тип элемента", "Ширина", "Высота", "Направление",
                                               "Противопожарная", "Полотно", "Толщина"}));
    EXPECT_EQ(Value(doorRows, "Тип элемента"), QStringLiteral("Дверь"));
    EXPECT_EQ(Value(doorRows, "Направление"), QStringLiteral("Вверх"));
    EXPECT_EQ(Value(doorRows, "Противопожарная"), QStringLiteral("Да"));
    EXPECT_EQ(Value(doorRows, "Ширина"), QStringLiteral("0.9"));
    EXPECT_EQ(Value(doorRows, "Полотно"), QStringLiteral("0.333333"));

    // Numbers have at most six decimals, a dot, and no trailing zeros. So 1/3 gives 0.333333, 3
    // has no dot, and 2e-7 rounds away to a plain 0.
    struct {
        double Value;
        const char *Text;
    } const numbers[] = {{2.5, "2.5"}, {1.0 / 3, "0.333333"}, {3, "3"},
                         {0, "0"},     {-1.25, "-1.25"},      {2e-7, "0"}};
    for (const auto &n : numbers)
        EXPECT_EQ(FormatDraftNumber(n.Value), QString::fromUtf8(n.Text)) << n.Value;

    TDraftItemRoom room;
    room.NameIndex = 999;
    EXPECT_EQ(Value(DraftItemPropRows(room), "Название"), QString()) << "an index outside the list";
    TDraftItemMan man;
    man.Count = 4;
    EXPECT_EQ(Captions(DraftItemPropRows(man)), (QStringList{"Тип элемента", "Количество", "Проекция",
                                                             "Тип мобильности", "Посетители/Сотрудники"}));
    EXPECT_EQ(Value(DraftItemPropRows(man), "Посетители/Сотрудники"), QStringLiteral("Посетители"));
    // The kind of opening is not set here: a new TDraftItemOpening already counts as a window.
    TDraftItemOpening window;
    EXPECT_EQ(Value(DraftItemPropRows(window), "Тип проема"), QStringLiteral("Окно"));
    TDraftItemComment note(itOffensive);
    note.Comment = QStringLiteral("нет огнетушителя");
    // The row after the item's type holds the comment. QList::value returns an empty pair when the
    // row is missing, so the check would fail without reading outside the list.
    EXPECT_EQ(DraftItemPropRows(note).value(1), qMakePair(QStringLiteral("Комментарий"), note.Comment));

    TWorkingHours hours;
    // Times are fractions of a day, which has 1440 minutes: 8 * 60 + 5 = 485 minutes gives 08:05,
    // and 17 / 24 gives 17:00.
    hours.TimeFrom = (8 * 60 + 5) / 1440.0;
    hours.TimeTo = 17 / 24.0;
    EXPECT_EQ(DraftWorkingHoursText(hours), QStringLiteral("с 08:05 по 17:00"));
    // The times are still set, so this shows that the full-day mark takes precedence over them.
    hours.FullDay = true;
    EXPECT_EQ(DraftWorkingHoursText(hours), QStringLiteral("Круглосуточно"));

    TDraftModel model;
    // The comment is added before the window is made, and its button is enabled. The window for
    // the opening, which has no comments, has it disabled.
    door.Comments().Add(std::make_unique<TDraftComment>(ctText, QStringLiteral("заклинивает")));
    TDraftItemPropForm form(nullptr, &model, &door);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Дверь"));
    EXPECT_TRUE(form.CommentsButton()->isEnabled());
    // One field for each of the seven door rows checked above.
    EXPECT_EQ(form.findChildren<QLineEdit *>().size(), 7);
    SaveShot(form, QStringLiteral("draft_item_props.png"));
    TDraftItemPropForm plain(nullptr, &model, &window);
    EXPECT_FALSE(plain.CommentsButton()->isEnabled());
}

class DraftWindows : public TDraftFolderTest {};

TEST_F(DraftWindows, OpenGoesToTheDesktopAndOpenWithToTheChosenProgramAlone)
{
    // A file name a shell would take apart; the chosen program must get it as one argument.
    const QString media = QStringLiteral("media/кадр $(touch hacked) 'a'.jpg");
    const QString archive = Path(QStringLiteral("m.zip"));
    WriteDraftJsonArchive(archive, R"({"floors": [{"ID": 1}]})", {{media, QByteArray("jpg")}});
    TDraftModel model;
    ASSERT_TRUE(model.LoadFromFile(archive));
    TDraftCommentList &list = model.Comments();
    list.Add(std::make_unique<TDraftComment>(ctPhoto, media));
    // The comment holds a path relative to the project's temporary folder. canonicalFilePath
    // returns an empty string for a file that does not exist, so the assertion below also proves
    // that the archive was unpacked there.
    const QString file = QFileInfo(model.TempPathProj() + media).canonicalFilePath();
    ASSERT_FALSE(file.isEmpty());

    // The "program": writes how many arguments it got and the first one.
    const QString marker = Path(QStringLiteral("seen.txt"));
    const QString program = Path(QStringLiteral("viewer program"));
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes to a temporary name and renames it at the end. The marker therefore
        // appears only with its full content, and the waiting loop below cannot read half of it.
        script.write(QStringLiteral(
                         "#!/bin/sh\nprintf '%s\\n%s\\n' \"$#\" \"$1\" > \"%1.tmp\"\nmv \"%1.tmp\" \"%1\"\n")
                         .arg(marker)
                         .toUtf8());
        // The script must be closed before it is run, because a system may refuse to execute a
        // file that is still open for writing.
        script.close();
        // A file created by QFile is not executable. Without this permission the script would be
        // in the same position as notes.txt, which is refused as no program.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    const QString notProgram = Path(QStringLiteral("notes.txt"));
    {
        QFile text(notProgram);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("x");
    }

    THostServicesScope host;
    QList<QUrl> desktop;
    // Records the address instead of opening anything, and answers that the desktop accepted it.
    HostServices().OpenWithDesktop = [&desktop](const QUrl &AUrl) {
        desktop << AUrl;
        return true;
    };
    TRecordingPrompts prompts;
    QString chosen;
    // Answers the file question with whatever chosen holds at that moment. An empty list stands
    // for a cancelled dialog.
    prompts.Files = [&chosen](const TRecordingPrompts::TPrompt &) {
        return chosen.isEmpty() ? QStringList() : QStringList{chosen};
    };
    QStringList said;
    TDraftCommentsViewerForm form(nullptr, &model, &list);
    form.OnMessage = [&said](const QString &AText) { said << AText; };
    // Tab 2 lists the photos, and the only comment is a photo.
    form.Tabs()->setCurrentIndex(2);
    ASSERT_EQ(form.List()->count(), 1);
    form.List()->setCurrentRow(0);

    // "Открыть": the desktop's program, no question.
    QTest::mouseClick(form.OpenButton(), Qt::LeftButton);
    EXPECT_EQ(desktop, QList<QUrl>{QUrl::fromLocalFile(file)});
    EXPECT_TRUE(prompts.OfKind(TRecordingPrompts::TPrompt::File).empty());

    // "Открыть с помощью...": the user's choice decides; the desktop is not asked.
    const struct {
        const char *Case;
        QString Chosen;
        bool Starts;
        const char *Said;
    } cases[] = {
        {"cancelled", QString(), false, nullptr},
        {"not a program", notProgram, false, "не является программой"},
        {"a program", program, true, nullptr},
    };
    // The case that starts the program must come last. The marker is not deleted between cases,
    // and the earlier ones check that it does not exist.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        // The records are emptied before each click, so the checks see only what this case caused.
        desktop.clear();
        prompts.Clear();
        said.clear();
        chosen = c.Chosen;
        QTest::mouseClick(form.OpenAsButton(), Qt::LeftButton);
        const auto asked = prompts.OfKind(TRecordingPrompts::TPrompt::File);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Caption, QStringLiteral("Открыть с помощью"));
        EXPECT_TRUE(desktop.isEmpty());
        EXPECT_TRUE(said.isEmpty()) << said.join(QLatin1Char('|')).toStdString();
        // The refusal arrives through the prompts and not through OnMessage, which stays silent in
        // every case. Only a part of its text is compared.
        if (c.Said != nullptr)
            EXPECT_TRUE(prompts.Joined().contains(QString::fromUtf8(c.Said)))
                << prompts.Joined().toStdString();
        else
            EXPECT_TRUE(prompts.Texts().isEmpty()) << prompts.Joined().toStdString();
        if (!c.Starts) {
            EXPECT_FALSE(QFileInfo::exists(marker));
            continue;
        }
        QElapsedTimer waited;
        waited.start();
        // The program runs as a separate process, so the test polls for the marker for up to 10
        // seconds and keeps the event loop running. If the time runs out, opening the marker below
        // fails the test.
        while (!QFileInfo::exists(marker) && waited.elapsed() < 10000)
            QTest::qWait(20);
        QFile seen(marker);
        ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
        // The first line is the number of arguments and the second the argument itself. A count of
        // 1 with the full path shows that spaces, quotes and the $(...) part arrived unchanged.
        EXPECT_EQ(QString::fromUtf8(seen.readAll()), QStringLiteral("1\n") + file + QLatin1Char('\n'));
    }
    // A shell expanding the name would run touch and leave a file called hacked in its working
    // folder. Both the media folder and the current folder are checked for it.
    EXPECT_FALSE(QFileInfo::exists(model.TempPathProj() + QStringLiteral("media/hacked")));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("hacked"))));
}

TEST_F(DraftWindows, CommentTabsCountAndOnlyKnownMediaInsideTheFolderOpen)
{
    const QString archive = Path(QStringLiteral("c.zip"));
    WriteDraftJsonArchive(archive, R"({"floors": [{"ID": 1}]})",
                          {{QStringLiteral("media/a.jpg"), QByteArray("jpg")},
                           {QStringLiteral("media/run.sh"), QByteArray("#!/bin/sh\n")}});
    TDraftModel model;
    ASSERT_TRUE(model.LoadFromFile(archive));
    TDraftCommentList &list = model.Comments();
    // The archive holds only a.jpg and run.sh. The comments for b.png and c.avi point to files
    // that do not exist.
    list.Add(std::make_unique<TDraftComment>(ctPhoto, QStringLiteral("media/a.jpg")));
    list.Add(std::make_unique<TDraftComment>(ctPhoto, QStringLiteral("media/b.png")));
    list.Add(std::make_unique<TDraftComment>(ctVideo, QStringLiteral("media/c.avi")));
    list.Add(std::make_unique<TDraftComment>(ctText, QStringLiteral("дверь сломана")));
    list.Add(std::make_unique<TDraftComment>(ctMedia, QStringLiteral("media/run.sh")));

    QStringList started, said;
    THostServicesScope host;
    // Keeps the file's name and returns 1 without starting a player, so the list shows exactly
    // which files got as far as the host.
    HostServices().StartMedia = [&started](const QString &AFile, bool) -> std::int64_t {
        started << QFileInfo(AFile).fileName();
        return 1;
    };
    TDraftCommentsViewerForm form(nullptr, &model, &list);
    form.OnMessage = [&said](const QString &AText) { said << AText; };
    QStringList tabs;
    for (int i = 0; i < form.Tabs()->count(); ++i)
        tabs << form.Tabs()->tabText(i);
    // The count in brackets is left out when it is zero, but the space before it stays, as in the
    // audio caption. The last tab counts two photos, one video and one other file, which makes 4.
    EXPECT_EQ(tabs, (QStringList{"Текст (1)", "Аудио ", "Фото (2)", "Видео (1)", "Медиа (4)"}));
    EXPECT_EQ(form.Tabs()->currentIndex(), 0);
    ASSERT_EQ(form.List()->count(), 1);
    form.List()->setCurrentRow(0);
    EXPECT_FALSE(form.OpenButton()->isEnabled()) << "a text comment has no file";
    EXPECT_FALSE(form.OpenSelected(false));

    form.Tabs()->setCurrentIndex(4);
    ASSERT_EQ(form.List()->count(), 4) << "photos, video and other media; never the text";
    EXPECT_FALSE(form.OpenButton()->isEnabled()) << "nothing selected after a tab change";
    form.List()->setCurrentRow(0);
    EXPECT_TRUE(form.OpenButton()->isEnabled());
    EXPECT_TRUE(form.OpenSelected(false));
    form.List()->setCurrentRow(1);
    EXPECT_FALSE(form.OpenSelected(false)) << "a missing file";
    // Row 3 is run.sh, since the rows keep the order in which the comments were added. The file
    // does exist, so it is refused for its kind and not for being absent.
    form.List()->setCurrentRow(3);
    EXPECT_FALSE(form.OpenSelected(false)) << "a program the draft brought";
    EXPECT_EQ(started, QStringList{QStringLiteral("a.jpg")});
    ASSERT_EQ(said.size(), 2);
    EXPECT_TRUE(said[1].contains(QStringLiteral("run.sh")));
    SaveShot(form, QStringLiteral("draft_comments.png"));
    HostServices().StartMedia = nullptr;
    form.List()->setCurrentRow(-1);

    TDraftProjectPropForm project(nullptr, &model);
    SaveShot(project, QStringLiteral("draft_project_props.png"));
    EXPECT_EQ(project.windowTitle(), QStringLiteral("Свойства проекта"));
    EXPECT_EQ(project.findChildren<QGroupBox *>().size(), DraftFactCount + 2)
        << "floors, constructions, facts";
}

TEST_F(DraftWindows, ViewerFloorsIconScaleAndLayerSets)
{
    const QString archive = Path(QStringLiteral("v.zip"));
    WriteDraftJsonArchive(archive, R"({"floors": [
        {"ID": 1, "Name": "Первый", "width": 400, "height": 300, "data": {"ElScale": 0.555,
            "MAN": [{"points": [{"x": 20, "y": 20}], "count": 3}],
            "LISTROOM": [{"points": [{"x": 200, "y": 100}], "height": 3.2}],
            "SIZE": [{"points": [{"x": 40, "y": 250}, {"x": 300, "y": 250}], "size": "6 м"}]}},
        {"ID": 2, "Name": "Второй", "width": 400, "height": 300, "data": {"ElScale": 2.5}}]})");
    TDraftModel model;
    ASSERT_TRUE(model.LoadFromFile(archive));
    model.SetLayers(std::make_unique<TDraftParamLayerList>());

    // Two sets: A shows only people, B only rooms.
    const QString setA = Path(QStringLiteral("sets/A.dml")), setB = Path(QStringLiteral("sets/B.dml"));
    // Writes one file per set, each with a single visible layer. The layer's name comes from its
    // kind, and the viewer's list is later expected to show that name.
    for (const auto &[file, kind] : {std::pair{setA, itMan}, std::pair{setB, itRoom}}) {
        TDraftParamLayerList layers;
        TDraftLayer *layer = layers.AddLayer(kind);
        layer->Name = TDraftModel::GetNameItemType(int(kind));
        layer->Visible = true;
        ASSERT_TRUE(layers.SaveToFile(file));
    }
    // The last argument is the index of the active file, so the viewer starts with set A.
    WriteFileListToIni(DraftModelIniFileName(), QLatin1String(DraftLayerGroupSection), {setA, setB}, 0);

    QList<TDraftItem *> shown;
    {
        TDraftModelViewerForm viewer(nullptr, &model);
        // Receives the item that ItemAt finds. A miss adds nothing, so after two hits and one miss
        // the list has two entries.
        viewer.OnItemProps = [&shown](TDraftItem *AItem) { shown << AItem; };
        ASSERT_EQ(viewer.Floors()->count(), 2);
        // The field holds whole percents: 55.5 is rounded to 56, and the rounded value goes back
        // to the floor, which then has 0.56 instead of 0.555.
        EXPECT_EQ(viewer.ElScaleField()->value(), 56);
        EXPECT_DOUBLE_EQ(model.Floors().Items(0)->ElScale(), 0.56);
        ASSERT_EQ(viewer.Layers()->count(), 1);
        EXPECT_EQ(viewer.Layers()->item(0)->text(), QStringLiteral("Люди"));

        // Set A shows the man; a double click on his icon opens his window. Icons are 128 units
        // wide, scaled by 0.56 about their centres; the room's is drawn 32 * 0.56 further right.
        EXPECT_TRUE(viewer.ItemAt(QPoint(84, 84)));
        // The room's box starts at (200, 100), so its centre is (264, 164). The shift of 32 * 0.56
        // = 17.92 moves the centre to about (282, 164). The man's centre is (20 + 64, 20 + 64) =
        // (84, 84), which scaling does not move.
        EXPECT_FALSE(viewer.ItemAt(QPoint(282, 164))) << "the room is not in set A";
        SaveShot(viewer, QStringLiteral("draft_viewer.png"));

        // Unchecking the layer is kept in set A when set B is chosen.
        viewer.Layers()->item(0)->setCheckState(Qt::Unchecked);
        // Choosing another set first writes the current layers to the old set's file and then
        // loads the new one. In the other order the unchecked box of set A would be lost.
        viewer.SelectLayerGroup(1);
        ASSERT_EQ(viewer.Layers()->count(), 1);
        EXPECT_EQ(viewer.Layers()->item(0)->text(), QStringLiteral("Помещение"));
        EXPECT_TRUE(viewer.ItemAt(QPoint(282, 164)));
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown[1]->ItemType(), itRoom);

        viewer.Floors()->setCurrentIndex(1);
        EXPECT_EQ(viewer.ElScaleField()->value(), 100) << "2.5 is beyond the field";
    }
    TDraftParamLayerList savedA;
    ASSERT_TRUE(savedA.LoadFromFile(setA, false));
    ASSERT_EQ(savedA.Count(), 1);
    EXPECT_FALSE(savedA.Items(0)->Visible) << "set A was saved before B was loaded";
    // Choosing a set also records it in the settings as the active one.
    EXPECT_EQ(GetActiveFileFromIni(DraftModelIniFileName(), QLatin1String(DraftLayerGroupSection)), setB);
    ASSERT_EQ(model.Layers()->Count(), 1) << "the layers of the last set stay in the model";
    EXPECT_EQ(model.Layers()->Items(0)->ItemType(), itRoom);
}

TEST_F(DraftWindows, LayerSetMenuCreatesFromTheCurrentSetAndDeletesFiles)
{
    TDraftModel model;
    model.SetLayers(std::make_unique<TDraftParamLayerList>());
    const QString setA = Path(QStringLiteral("sets/A.dml"));
    {
        TDraftParamLayerList layers;
        TDraftLayer *layer = layers.AddLayer(itDoor);
        layer->Name = QStringLiteral("Двери");
        layer->Visible = true;
        ASSERT_TRUE(layers.SaveToFile(setA));
    }
    WriteFileListToIni(DraftModelIniFileName(), QLatin1String(DraftLayerGroupSection), {setA}, 0);
    QStringList asked;
    TRecordingPrompts prompts;
    // Confirms every question, so both deletions go ahead, and keeps the texts for the check of
    // the wording.
    prompts.Answer = [&asked](const TRecordingPrompts::TPrompt &APrompt) {
        asked << APrompt.Text;
        return pbOk;
    };
    {
        TDraftModelViewerForm viewer(nullptr, &model);
        QString name = Path(QStringLiteral("sets/C")); // the extension is added
        // Takes the place of the file dialog. It returns the current value of name each time it is
        // called.
        viewer.OnLayerSetFileName = [&name](bool) { return name; };
        // The layer is hidden before the new set is made, so the change has to reach the file of
        // set A as well as the new set.
        viewer.Layers()->item(0)->setCheckState(Qt::Unchecked);
        viewer.CreateLayerGroup(true);
        EXPECT_EQ(viewer.LayerGroups()->count(), 2);
        EXPECT_EQ(viewer.LayerGroups()->currentText(), QStringLiteral("C"));
        ASSERT_EQ(viewer.Layers()->count(), 1) << "the layers on screen stay";
        EXPECT_EQ(viewer.Layers()->item(0)->text(), QStringLiteral("Двери"));

        // Back to A: C gets the layers, A comes back as it was saved (its layer now hidden).
        viewer.SelectLayerGroup(0);
        // Set C is read from its file to show that leaving it saved the layer copied from the
        // screen. It also proves that the missing extension was added.
        TDraftParamLayerList c;
        ASSERT_TRUE(c.LoadFromFile(Path(QStringLiteral("sets/C.dml")), false));
        ASSERT_EQ(c.Count(), 1);
        EXPECT_EQ(viewer.Layers()->item(0)->checkState(), Qt::Unchecked);

        // Deleting both files leaves the list empty and the layers as they were.
        viewer.RemoveLayerGroup(true);
        EXPECT_EQ(asked.value(0), QStringLiteral("Удалить файл \"%1\"?").arg(setA));
        EXPECT_FALSE(QFileInfo::exists(setA));
        viewer.RemoveLayerGroup(true);
        EXPECT_EQ(viewer.LayerGroups()->count(), 0);
        EXPECT_EQ(model.Layers()->Count(), 1);
    }
    QStringList files;
    // The function returns the index of the active file, and -1 when the list is empty.
    EXPECT_EQ(ReadFileListFromIni(DraftModelIniFileName(), QLatin1String(DraftLayerGroupSection), files), -1);
    EXPECT_TRUE(files.isEmpty());
}

TEST_F(DraftWindows, LayerDialogMakesAndEditsLayersWithRestrictions)
{
    TDraftModel model;
    model.SetLayers(std::make_unique<TDraftParamLayerList>());
    bool answer = true;
    std::function<void(TDraftLayerEditForm &)> fill;
    TRecordingPrompts prompts;
    // Runs in place of the dialog's own loop: it lets fill work on the form and then returns the
    // result chosen by answer. Both are captured by reference, so each step below has to set them
    // before it opens a dialog.
    prompts.OnRun<TDraftLayerEditForm>([&](TDraftLayerEditForm &AForm) {
        if (fill)
            fill(AForm);
        return int(answer ? QDialog::Accepted : QDialog::Rejected);
    });

    // A new layer of rooms higher than 3 m, not named: it takes the kind's name.
    fill = [](TDraftLayerEditForm &AForm) {
        EXPECT_TRUE(AForm.KindList()->isEnabled());
        EXPECT_FALSE(AForm.AddButton()->isEnabled()) << "no kind yet";
        EXPECT_EQ(AForm.Grid()->rowCount(), 1) << "one empty row";
        // The list of kinds begins with itMan, so the index of a kind is its distance from itMan.
        AForm.ChooseKind(int(itRoom) - int(itMan));
        EXPECT_TRUE(AForm.AddButton()->isEnabled());
        // The first restriction takes over the empty row and the second adds one, so the grid has
        // two rows and not three.
        AForm.AddRestriction(QStringLiteral("HEIGHT"));
        AForm.AddRestriction(QStringLiteral("NAMEINDEX"));
        ASSERT_EQ(AForm.Grid()->rowCount(), 2);
        // Column 1 holds the comparison, whose list follows the order of the option values. Column
        // 2 holds the value, and the comma in "3,0" is read as a decimal separator.
        qobject_cast<QComboBox *>(AForm.Grid()->cellWidget(0, 1))->setCurrentIndex(int(poGT));
        AForm.Grid()->item(0, 2)->setText(QStringLiteral("3,0"));
        // The cell's editor: a list of names for a dictionary parameter.
        AForm.Grid()->setCurrentCell(1, 2);
        // The list of names is created only when the cell is edited, so the cell widget can be
        // asked for only after this call.
        AForm.Grid()->editItem(AForm.Grid()->item(1, 2));
        auto *pick = qobject_cast<QComboBox *>(AForm.Grid()->cellWidget(1, 2));
        ASSERT_NE(pick, nullptr) << "a list of names for a dictionary parameter";
        EXPECT_EQ(pick->itemText(0), QStringLiteral("<пусто>"));
        // No OK button is pressed in this test, so the entries are moved from the grid to the
        // layer by hand.
        AForm.StoreValues();
    };
    // With itNone the kind is left to the user, and the caller owns the layer that comes back.
    std::unique_ptr<TDraftLayer> layer = NewDraftLayer(nullptr, &model, TDraftItemType::itNone);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->ItemType(), itRoom);
    EXPECT_EQ(layer->Name, QStringLiteral("Помещение"));
    auto *rooms = dynamic_cast<TDraftParamLayer *>(layer.get());
    ASSERT_NE(rooms, nullptr);
    ASSERT_EQ(rooms->ParamValues().Count(), 2);
    EXPECT_EQ(rooms->ParamValues().Items(0)->Option, poGT);
    EXPECT_DOUBLE_EQ(rooms->ParamValues().Items(0)->ValueNumLow(), 3);
    EXPECT_TRUE(rooms->ParamValues().Items(1)->ValueLow().isEmpty()) << "<пусто> keeps the value empty";
    TDraftItemRoom high, low;
    high.Height = 3.5;
    low.Height = 2.8;
    layer->Visible = true;
    // The height 3.5 is greater than 3 and passes, while 2.8 does not. The restriction on the name
    // has no value and shuts out nothing.
    EXPECT_TRUE(layer->InPlace(&high));
    EXPECT_FALSE(layer->InPlace(&low));

    // Cancelled after a kind was chosen: nothing.
    answer = false;
    fill = [](TDraftLayerEditForm &AForm) { AForm.ChooseKind(0); };
    EXPECT_EQ(NewDraftLayer(nullptr, &model, TDraftItemType::itNone), nullptr);

    // Editing works on a copy: Cancel keeps the layer, OK takes the new name; the kind is fixed.
    fill = [](TDraftLayerEditForm &AForm) {
        EXPECT_FALSE(AForm.KindList()->isEnabled());
        AForm.NameEdit()->setText(QStringLiteral("Высокие"));
    };
    // The name typed into the form must not reach the layer when the dialog is cancelled.
    EXPECT_FALSE(EditDraftLayer(nullptr, &model, layer.get()));
    EXPECT_EQ(layer->Name, QStringLiteral("Помещение"));
    answer = true;
    fill = [](TDraftLayerEditForm &AForm) {
        AForm.NameEdit()->setText(QStringLiteral("Высокие"));
        AForm.StoreValues();
    };
    EXPECT_TRUE(EditDraftLayer(nullptr, &model, layer.get()));
    EXPECT_EQ(layer->Name, QStringLiteral("Высокие"));
    // The pointer rooms is still good here because editing changes the existing layer and does not
    // replace it. The two restrictions survive the change of name.
    EXPECT_EQ(rooms->ParamValues().Count(), 2);
}

TEST_F(DraftWindows, DeleteKeyInTheGridRemovesTheCurrentRestriction)
{
    TDraftModel model;
    model.SetLayers(std::make_unique<TDraftParamLayerList>());
    // CreateLayer hands over a layer that the caller owns. Its ownership passes to the form below,
    // so from then on the test reaches it through DraftLayer().
    std::unique_ptr<TDraftLayer> layer = model.Layers()->CreateLayer(itRoom);
    auto *rooms = dynamic_cast<TDraftParamLayer *>(layer.get());
    ASSERT_NE(rooms, nullptr);
    rooms->AddParamValue(QStringLiteral("HEIGHT"))->SetValueNumLow(3);
    rooms->AddParamValue(QStringLiteral("NAMEINDEX"));
    rooms->AddParamValue(QStringLiteral("WIDTH"))->SetValueNumLow(7);
    TDraftLayerEditForm form(nullptr, &model, std::move(layer), false);
    QTableWidget *grid = form.Grid();
    ASSERT_EQ(grid->rowCount(), 3);
    // A value typed into a row that stays is kept when another row goes.
    grid->item(2, 2)->setText(QStringLiteral("8,5"));
    grid->setCurrentCell(1, 0);
    QTest::keyClick(grid, Qt::Key_Delete);
    // This is a reference to the form's own list, so the counts read further down follow each
    // deletion.
    const TDraftParamValueList &values = dynamic_cast<TDraftParamLayer *>(form.DraftLayer())->ParamValues();
    ASSERT_EQ(values.Count(), 2);
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(values.Items(0)->Code(), QStringLiteral("HEIGHT"));
    EXPECT_EQ(values.Items(1)->Code(), QStringLiteral("WIDTH"));
    EXPECT_DOUBLE_EQ(values.Items(1)->ValueNumLow(), 8.5);
    // The column of the current cell does not matter: the key removes the whole restriction from
    // column 3 here and from column 0 below. After the first removal WIDTH has become row 0.
    grid->setCurrentCell(0, 3);
    QTest::keyClick(grid, Qt::Key_Delete);
    grid->setCurrentCell(0, 0);
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(values.Count(), 0);
    EXPECT_EQ(grid->rowCount(), 1) << "one empty row stays";
    // Delete on the empty row does nothing.
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(grid->rowCount(), 1);
}

} // namespace
