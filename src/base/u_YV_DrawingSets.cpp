/*
 * Loads, keeps and saves one shared set of drawing settings as an ini file. The first
 * DrawingSets() call picks the file through DrawingSetsFileName(), which may first copy an older
 * settings file to the current name, and fills the object from it. Later calls return the same
 * object, so changes made through the reference stay in memory until SaveAndFreeDrawingSets()
 * picks the file again, writes it and destroys the object. Loading and saving are paired key by
 * key.
 */
#include "base/u_YV_DrawingSets.h"

#include "base/FloatUtils.h"
#include "base/u_GlobalState.h"
#include "base/u_IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace {

const QString kArea = QStringLiteral("AREA");
const QString kNode = QStringLiteral("NODE");
const QString kParams = QStringLiteral("PARAMS");
const QString kFont = QStringLiteral("FONT");
const QString kSettingsIni = QStringLiteral("settings.ini");

bool IsFile(const QString &name)
{
    return QFileInfo(name).isFile();
}

} // namespace

QString GetHollantSettingsPath()
{
    // The result of mkpath is not checked: the path is returned even when the folder could not be
    // made. Callers append names directly, so the closing slash must stay.
    const QString path = GetAppDataPath() + QStringLiteral("Hollant/");
    QDir().mkpath(path);
    return path;
}

QString GetHollantWorkPath()
{
    return GetPrivateTempPath() + QStringLiteral("Hollant/");
}

void TYV_DrawingSets::LoadFromFile(const QString &fileName)
{
    const TIniFile ini(fileName);
    // Section and key names must match those in SaveToFile, or a saved value is not found again.
    // Several differ from their members, such as LNum for DoNum and ShowNumPeople for ShowNumChl.
    // The defaults repeat the initial values in the class, so change both together.
    ShUch = ini.ReadInteger(kArea, QStringLiteral("width"), 4);
    ColorUch = ini.ReadInteger(kArea, QStringLiteral("Color"), 32768);
    ColorDUch = ini.ReadInteger(kArea, QStringLiteral("DColor"), 32768);
    ColorLUpUch = ini.ReadInteger(kArea, QStringLiteral("LupColor"), 32768);
    ColorLDownUch = ini.ReadInteger(kArea, QStringLiteral("LdownDColor"), 32768);
    Dl_str = ini.ReadInteger(kArea, QStringLiteral("dl_str"), 13);
    // Either decimal separator is read; an empty or unreadable text gives the default.
    angle_str = StrToFloatDefDotComma(
        ini.ReadString(kArea, QStringLiteral("angle_str"), QStringLiteral("0.35")), 0.35);
    MarkAreaVisible = ini.ReadBool(kArea, QStringLiteral("ShowMarkArea"), false);
    // A font text without colour keeps the record's colour: start from black, the default.
    MarkAreaFont = TFontPrm{};
    MarkAreaFont.FromString(ini.ReadString(kArea, QStringLiteral("Font"), QString()));

    ShUz = ini.ReadInteger(kNode, QStringLiteral("width"), 7);
    ENodeSize = ini.ReadInteger(kNode, QStringLiteral("ENodeSize"), 7);
    ColorUz = ini.ReadInteger(kNode, QStringLiteral("Color"), 32768);
    DoNum = ini.ReadInteger(kNode, QStringLiteral("LNum"), 2);
    // Reset like the area font, so that loading again into the same object cannot keep the earlier
    // colour.
    MarkNodeFont = TFontPrm{};
    MarkNodeFont.FromString(ini.ReadString(kNode, QStringLiteral("Font"), QString()));

    Str_v = ini.ReadBool(kParams, QStringLiteral("str_v"), false);
    raz_vr = ini.ReadBool(kParams, QStringLiteral("raz_vr"), false);
    vr_sk = ini.ReadBool(kParams, QStringLiteral("vr_sk"), false);
    Full_Report = ini.ReadBool(kParams, QStringLiteral("Full_Report"), true);
    precision = ini.ReadInteger(kParams, QStringLiteral("precision"), 3);
    // Sets a lower bound only: 2 or -1 becomes 3, while 4 and above stay as read.
    if (precision < 4)
        precision = 3;
    QuestionMark = ini.ReadBool(kParams, QStringLiteral("QuestionMark"), true);
    ShowNumChl = ini.ReadBool(kParams, QStringLiteral("ShowNumPeople"), false);

    SFontName = ini.ReadString(kFont, QStringLiteral("name"), QStringLiteral("Arial"));
    SFontHeight = ini.ReadInteger(kFont, QStringLiteral("height"), 12);
    SFontColor = ini.ReadInteger(kFont, QStringLiteral("color"), 0);
}

bool TYV_DrawingSets::SaveToFile(const QString &fileName) const
{
    TIniFile ini(fileName);
    ini.BeginUpdate();
    ini.WriteInteger(kArea, QStringLiteral("width"), ShUch);
    ini.WriteInteger(kArea, QStringLiteral("Color"), ColorUch);
    ini.WriteInteger(kArea, QStringLiteral("DColor"), ColorDUch);
    ini.WriteInteger(kArea, QStringLiteral("LupColor"), ColorLUpUch);
    ini.WriteInteger(kArea, QStringLiteral("LdownDColor"), ColorLDownUch);
    ini.WriteInteger(kArea, QStringLiteral("dl_str"), Dl_str);
    // The text may hold a point or a comma, since LoadFromFile reads both.
    ini.WriteString(kArea, QStringLiteral("angle_str"), FloatToStr(angle_str));
    ini.WriteBool(kArea, QStringLiteral("ShowMarkArea"), MarkAreaVisible);
    ini.WriteString(kArea, QStringLiteral("Font"), MarkAreaFont.ToString());

    ini.WriteInteger(kNode, QStringLiteral("width"), ShUz);
    ini.WriteInteger(kNode, QStringLiteral("ENodeSize"), ENodeSize);
    ini.WriteInteger(kNode, QStringLiteral("Color"), ColorUz);
    ini.WriteInteger(kNode, QStringLiteral("LNum"), DoNum);
    ini.WriteString(kNode, QStringLiteral("Font"), MarkNodeFont.ToString());

    ini.WriteBool(kParams, QStringLiteral("str_v"), Str_v);
    ini.WriteBool(kParams, QStringLiteral("raz_vr"), raz_vr);
    ini.WriteBool(kParams, QStringLiteral("vr_sk"), vr_sk);
    ini.WriteBool(kParams, QStringLiteral("Full_Report"), Full_Report);
    ini.WriteInteger(kParams, QStringLiteral("precision"), precision);
    ini.WriteBool(kParams, QStringLiteral("QuestionMark"), QuestionMark);
    ini.WriteBool(kParams, QStringLiteral("ShowNumPeople"), ShowNumChl);

    ini.WriteString(kFont, QStringLiteral("name"), SFontName);
    ini.WriteInteger(kFont, QStringLiteral("height"), SFontHeight);
    ini.WriteInteger(kFont, QStringLiteral("color"), SFontColor);
    // The separate writes are not checked; this result alone tells the caller how the save went.
    return ini.EndUpdate();
}

QString DrawingSetsFileName()
{
    const QString work = GetHollantWorkPath();
    // GetHollantWorkPath() only builds the name, unlike GetHollantSettingsPath(), so the folder is
    // made here.
    QDir().mkpath(work);
    const QString settings = GetHollantSettingsPath();
    const QString target = settings + QStringLiteral("settingsUnion.ini");
    // The older name, looked for where earlier versions kept it. The temporary folders here
    // are private to the user, so nobody else can plant a file to be read.
    const QString older[] = {settings + kSettingsIni, work + kSettingsIni,
                             GetPrivateTempPath() + kSettingsIni};
    if (!IsFile(target)) {
        // The array order is the priority: the settings folder, then the work folder, then the
        // temporary folder. Only the first file found is copied, and the search stops there even
        // if the copy fails.
        for (const QString &name : older)
            if (IsFile(name)) {
                QFile::copy(name, target); // never overwrites; a failure leaves the fallbacks below
                break;
            }
    }
    // Tested again because the copy above may just have created it.
    if (IsFile(target))
        return target;
    // With no target after the copy attempt, the older file is used in place. The next call, such
    // as the one before saving, tries the copy again.
    if (IsFile(older[1]))
        return older[1];
    if (IsFile(older[2]))
        return older[2];
    // May name a file that does not exist yet: loading then yields the defaults, and saving goes
    // to this name.
    return target;
}

namespace {
// Null before the first use and again after SaveAndFreeDrawingSets().
std::unique_ptr<TYV_DrawingSets> g_drawingSets;
}

TYV_DrawingSets &DrawingSets()
{
    // There is no lock around this check. A call after the settings were freed would create and
    // load them anew.
    if (!g_drawingSets) {
        g_drawingSets = std::make_unique<TYV_DrawingSets>();
        g_drawingSets->LoadFromFile(DrawingSetsFileName());
    }
    return *g_drawingSets;
}

void SaveAndFreeDrawingSets()
{
    // Settings that were never requested are not written, so the file on disk stays as it was.
    if (!g_drawingSets)
        return;
    g_drawingSets->SaveToFile(DrawingSetsFileName());
    // Runs whether or not the save succeeded. References obtained from DrawingSets() dangle from
    // here on.
    g_drawingSets.reset();
}
