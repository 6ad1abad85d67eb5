// The model parameters editor's "..." button opens the real outdoor-temperature dictionary.
#include "ShellFixture.h"
#include "base/u_HostServices.h"
#include "fire/ui/u_ModelParams.h"
#include "shell/ui/dict/u_DictViewer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

// Puts a one-entry user dictionary on disk before the test calls Start(), then clicks the editor's
// button twice, with the dialog answered by a handler instead of a person. The entry's 27 differs
// from the 20 the editor shows at first, so a changed field can only come from the pick.
class TTmaxPicker : public TShellTest {
protected:
    void SetUp() override
    {
        TShellTest::SetUp();
        const QString file = GetUserDictPath() + QStringLiteral("Tmax/Main.xml");
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "<ItemList><Item GUID=\"{AAAAAAAA-0000-0000-0000-000000000007}\" Name=\"Регион\" Place=\"Город\" "
            "Tmax=\"27\"/></ItemList>");
    }
    void TearDown() override { TShellTest::TearDown(); }
};

TEST_F(TTmaxPicker, PickedTemperatureFillsTheOutdoorTemperature)
{
    Start();
    ASSERT_TRUE(HostServices().PickTmax);
    TXQOptions options;
    options.Clear(true);
    Tf_ModelParams editor;
    editor.Load(nullptr, options, false);

    QString caption;
    bool pick = false;
    // Both clicks go through this one handler. It captures pick by reference, so setting the flag
    // between the clicks turns the first refusal into a selection. A dialog of another type is
    // rejected and leaves caption empty.
    prompts.Run = [&](QDialog &d) {
        auto *viewer = dynamic_cast<TDictViewer *>(&d);
        if (viewer == nullptr)
            return int(QDialog::Rejected);
        caption = viewer->windowTitle();
        if (!pick)
            return int(QDialog::Rejected);
        viewer->Grid()->selectRow(0);
        viewer->SelectButton()->click();
        return viewer->result();
    };
    editor.btTmax->click();
    EXPECT_EQ(caption, QStringLiteral("Справочник температур наружного воздуха"));
    // A cancelled dictionary must leave the old value in place.
    EXPECT_EQ(editor.Edit9->text(), QStringLiteral("20"));

    pick = true;
    editor.btTmax->click();
    EXPECT_EQ(editor.Edit9->text(), QStringLiteral("27"));
}

} // namespace
