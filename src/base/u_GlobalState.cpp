/*
 * Works out the program's folders and keeps the user's settings in memory beside the INI file they
 * come from. GlobalState builds the settings object on first use; its constructor reads the
 * settings, after which the getters answer from memory and the setters store a value and write its
 * keys. The list of recent files differs: AddReopen works on the file alone, and FullReopen has to
 * run before FileReopenList shows the result. The folder functions build on one another by plain
 * joining, which relies on the closing slash.
 */
#include "base/u_GlobalState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString WithSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

void MakePath(const QString &path)
{
    QDir().mkpath(path); // failures show up in the file operations that follow
}

// Creates the folder when missing and leaves it to its owner alone.
QString PrivateFolder(const QString &path)
{
    MakePath(path);
    // Set on every call, so a folder that already existed with wider rights is narrowed too.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

const QString kView = QStringLiteral("VIEW");

} // namespace

QString GetAppDataPath()
{
    // Qt builds this location from the organization and application names, so both must be set
    // before the first call, or the settings end up in another folder.
    QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Tested before the slash goes on: WithSlash would turn an empty answer into "/", the root
    // folder.
    if (path.isEmpty())
        path = QDir::homePath() + QStringLiteral("/.local/share/quorvantile");
    return WithSlash(path);
}

QString GetPrivateTempPath()
{
    // The runtime folder is per user and mode 0700 (Qt checks both); never a fixed name in /tmp.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return WithSlash(PrivateFolder(WithSlash(runtime) + QStringLiteral("quorvantile")));
    // Without a runtime folder the temporary files go below the application data. Missing parents
    // are created on the way, but only the last folder gets the narrowed rights.
    return WithSlash(PrivateFolder(GetAppDataPath() + QStringLiteral("tmp")));
}

QString GetExePath()
{
    return WithSlash(QCoreApplication::applicationDirPath());
}

// The user's other folders and the settings file name are built from this call, so merely asking
// for one of them creates the home folder.
QString GetHomeDir()
{
    const QString home = GetAppDataPath() + QStringLiteral("Ovindra/");
    MakePath(home);
    return home;
}

QString GetAppTempPath()
{
    const QString temp = GetHomeDir() + QStringLiteral("XqTemp/");
    MakePath(temp);
    return temp;
}

// The Downloads folder itself is not created here; code that writes into it has to do that.
QString GetDownloadsPath()
{
    return GetHomeDir() + QStringLiteral("Downloads/");
}

QString GetExeDataPath()
{
    return GetExePath() + QStringLiteral("Data/");
}

QString GetUserDataPath()
{
    return GetHomeDir() + QStringLiteral("Data/");
}

QString GetExeDictPath()
{
    return GetExeDataPath() + QStringLiteral("Dict/");
}

QString GetUserDictPath()
{
    return GetUserDataPath() + QStringLiteral("Dict/");
}

QString SettingsFileNameFor(const QString &programFile)
{
    QString name = QFileInfo(programFile).fileName();
    // The cut is at the last dot, and only past the first character: "tool.exe" gives "tool.ini",
    // "tool.v2.exe" gives "tool.v2.ini", and ".tool" stays whole as ".tool.ini".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    // A path that is empty or ends in a slash has no file name.
    if (name.isEmpty())
        name = QStringLiteral("quorvantile");
    return GetHomeDir() + name + QStringLiteral(".ini");
}

// Needs the application object to exist, since Qt takes the program's path from it.
QString GetSettingsFileName()
{
    return SettingsFileNameFor(QCoreApplication::applicationFilePath());
}

// ---- TISMParams ----

QString TISMParams::AsString() const
{
    QStringList parts;
    for (int c : MMColors)
        parts.append(QString::number(c));
    // The -1 entries are written too, so each colour keeps its position on the way back through
    // FromString.
    return parts.join(QLatin1Char(','));
}

void TISMParams::FromString(const QString &value)
{
    const QStringList parts = value.split(QLatin1Char(','));
    // Runs over the nine entries, not the parts, so no former colour survives: "5,x,7" gives 5,
    // -1, 7 and six more -1, and a tenth part is ignored.
    for (int i = 0; i < Count; ++i)
        MMColors[i] = i < parts.size() ? StrToIntDefIni(parts[i], -1) : -1;
}

// ---- TGlobalState ----

TGlobalState::TGlobalState(const QString &iniFileName)
    : ini(std::make_unique<TIniFile>(iniFileName)), IniFileName(iniFileName)
{
    // Keeps the low eight bits: 300 in the file becomes 44. The initializer list has already built
    // ini, so this lambda and ReadMarkFont can use it.
    const auto byte = [this](const QString &section, const QString &key, int def) {
        return static_cast<std::uint8_t>(ini->ReadInteger(section, key, def));
    };
    // The defaults from here on match those in the declarations, apart from the reader's page; a
    // changed default has to be changed in both places.
    FInvertMouseWheel = ini->ReadBool(kView, QStringLiteral("InvertMouseWheel"), false);
    FZoomToMouse = ini->ReadBool(kView, QStringLiteral("ZoomToMouse"), true);
    FResampling = ini->ReadBool(kView, QStringLiteral("Resampling"), true);
    FBkgColor = ini->ReadInteger(kView, QStringLiteral("BkgColor"), 16777215);
    FDontUpdateForVersion =
        ini->ReadString(QStringLiteral("COMMON"), QStringLiteral("DontUpdateForVersion"), QString());

    FRoomParams.VisibleRoomName = ini->ReadBool(kView, QStringLiteral("VisibleRoomName"), true);
    FRoomParams.RoomColor = ini->ReadInteger(kView, QStringLiteral("RoomColor"), 0);
    FRoomParams.RoomColorTransp = byte(kView, QStringLiteral("RoomColorTransp"), 100);
    FRoomParams.MarkFont = ReadMarkFont(QStringLiteral("MarkRoomFont"), QStringLiteral("ROOMNAMEFONT"));

    FCalcPointParams.Size = byte(kView, QStringLiteral("CalcPointSize"), 10);
    FCalcPointParams.Color = ini->ReadInteger(kView, QStringLiteral("CalcPointColor"), 16711680);
    FCalcPointParams.MarkFont =
        ReadMarkFont(QStringLiteral("MarkCalcPointFont"), QStringLiteral("CALCPOINTFONT"));

    FDoorParams.DoorColor1 = ini->ReadInteger(kView, QStringLiteral("DoorColor1"), 255);
    FDoorParams.DoorColorTransp = byte(kView, QStringLiteral("DoorColorTransp"), 150);
    FDoorParams.DoorColor2 = ini->ReadInteger(kView, QStringLiteral("DoorColor2"), 16711680);
    FDoorParams.DoorColor3 = ini->ReadInteger(kView, QStringLiteral("DoorColor3"), 32768);
    FDoorParams.WindowColor = ini->ReadInteger(kView, QStringLiteral("WindowColor"), 15780518);

    const QString autoSave = QStringLiteral("AUTOSAVE");
    FAutoSave.Enabled = ini->ReadBool(autoSave, QStringLiteral("Enabled"), true);
    FAutoSave.Interval = byte(autoSave, QStringLiteral("Interval"), 5);
    FAutoSave.BeforeCalc = ini->ReadBool(autoSave, QStringLiteral("BeforeCalc"), true);
    FAutoSave.Blinking = ini->ReadBool(autoSave, QStringLiteral("Blinking"), true);

    FHistCopy.Enabled = ini->ReadBool(QStringLiteral("HISTCOPY"), QStringLiteral("Enabled"), true);
    FHistCopy.MaxCount = byte(QStringLiteral("HISTCOPY"), QStringLiteral("MaxCount"), 5);

    FUpdate.CheckUpdate = ini->ReadBool(QStringLiteral("UPDATE"), QStringLiteral("CheckUpdate"), true);
    FUpdate.IgnorVersion =
        ini->ReadString(QStringLiteral("UPDATE"), QStringLiteral("IgnorVersion"), QString());
    FUpdate.Server = ini->ReadString(QStringLiteral("UPDATE"), QStringLiteral("Server"), QString());

    FISMParams.FromString(ini->ReadString(QStringLiteral("ISM"), QStringLiteral("MMColors"), QString()));
    FShowHint = ini->ReadBool(kView, QStringLiteral("ShowHint"), true);
    FReaderDownloadUrl = ini->ReadString(QStringLiteral("HELP"), QStringLiteral("ReaderDownloadUrl"),
                                         QStringLiteral("https://get.adobe.com/reader/"));
    FVideoUrl = ini->ReadString(QStringLiteral("HELP"), QStringLiteral("VideoUrl"), QString());
}

// The comma text wins as soon as it exists. The setters write only that key, so a font kept in a
// section of its own is read from there at each start until its record is first saved; after that
// the section is ignored.
TFontPrm TGlobalState::ReadMarkFont(const QString &key, const QString &legacySection) const
{
    TFontPrm font;
    const QString text = ini->ReadString(kView, key, QString());
    if (text.isEmpty() && ini->SectionExists(legacySection)) {
        font.Name = ini->ReadString(legacySection, QStringLiteral("Name"), QStringLiteral("Arial"));
        font.Color = ini->ReadInteger(legacySection, QStringLiteral("Color"), 0);
        // A section without a size gives 12 points, where a comma text without one gives 10.
        font.Size = ini->ReadInteger(legacySection, QStringLiteral("Size"), 12);
        // Masked as in FromString, so Style holds known bits whichever form it came from: 9 stays
        // bold and struck out, 16 becomes 0.
        font.Style = ini->ReadInteger(legacySection, QStringLiteral("Style"), 0) &
                     (fsBold | fsItalic | fsUnderline | fsStrikeOut);
    } else {
        font.FromString(text);
    }
    return font;
}

// The setters of single values work alike: memory first, then the key, under the section and name
// that the constructor reads. A key renamed on one side only would lose the user's value at the
// next start.
void TGlobalState::SetInvertMouseWheel(bool value)
{
    FInvertMouseWheel = value;
    ini->WriteBool(kView, QStringLiteral("InvertMouseWheel"), value);
}

void TGlobalState::SetZoomToMouse(bool value)
{
    FZoomToMouse = value;
    ini->WriteBool(kView, QStringLiteral("ZoomToMouse"), value);
}

void TGlobalState::SetBkgColor(int value)
{
    FBkgColor = value;
    ini->WriteInteger(kView, QStringLiteral("BkgColor"), value);
}

void TGlobalState::SetResampling(bool value)
{
    FResampling = value;
    ini->WriteBool(kView, QStringLiteral("Resampling"), value);
}

void TGlobalState::SetShowHint(bool value)
{
    FShowHint = value;
    ini->WriteBool(kView, QStringLiteral("ShowHint"), value);
}

void TGlobalState::SetReaderDownloadUrl(const QString &value)
{
    FReaderDownloadUrl = value;
    ini->WriteString(QStringLiteral("HELP"), QStringLiteral("ReaderDownloadUrl"), value);
}

void TGlobalState::SetVideoUrl(const QString &value)
{
    FVideoUrl = value;
    ini->WriteString(QStringLiteral("HELP"), QStringLiteral("VideoUrl"), value);
}

void TGlobalState::SetDontUpdateForVersion(const QString &value)
{
    FDontUpdateForVersion = value;
    ini->WriteString(QStringLiteral("COMMON"), QStringLiteral("DontUpdateForVersion"), value);
}

// The keys of one record reach the file together.
void TGlobalState::SetRoomParams(const TRoomParams &value)
{
    FRoomParams = value;
    // Must be paired with EndUpdate, so nothing between the two may return early.
    ini->BeginUpdate();
    ini->WriteBool(kView, QStringLiteral("VisibleRoomName"), value.VisibleRoomName);
    ini->WriteInteger(kView, QStringLiteral("RoomColor"), value.RoomColor);
    ini->WriteInteger(kView, QStringLiteral("RoomColorTransp"), value.RoomColorTransp);
    // This is the form ReadMarkFont looks for first, so from now on the ROOMNAMEFONT section no
    // longer counts.
    ini->WriteString(kView, QStringLiteral("MarkRoomFont"), value.MarkFont.ToString());
    ini->EndUpdate();
}

// Replaces all five values in memory and file, so a caller that changes one colour starts from a
// copy of DoorParams().
void TGlobalState::SetDoorParams(const TDoorParams &value)
{
    FDoorParams = value;
    ini->BeginUpdate();
    ini->WriteInteger(kView, QStringLiteral("DoorColor1"), value.DoorColor1);
    ini->WriteInteger(kView, QStringLiteral("DoorColorTransp"), value.DoorColorTransp);
    ini->WriteInteger(kView, QStringLiteral("DoorColor2"), value.DoorColor2);
    ini->WriteInteger(kView, QStringLiteral("DoorColor3"), value.DoorColor3);
    ini->WriteInteger(kView, QStringLiteral("WindowColor"), value.WindowColor);
    ini->EndUpdate();
}

void TGlobalState::SetCalcPointParams(const TCalcPointParams &value)
{
    FCalcPointParams = value;
    ini->BeginUpdate();
    // Being a std::uint8_t, the number written is one that the constructor's byte cast reads back
    // unchanged; the transparency, interval and count keys rely on the same.
    ini->WriteInteger(kView, QStringLiteral("CalcPointSize"), value.Size);
    ini->WriteInteger(kView, QStringLiteral("CalcPointColor"), value.Color);
    ini->WriteString(kView, QStringLiteral("MarkCalcPointFont"), value.MarkFont.ToString());
    ini->EndUpdate();
}

// No notice goes out from here: code that works by the interval has to ask AutoSave() again.
void TGlobalState::SetAutoSave(const TAutoSaveParams &value)
{
    FAutoSave = value;
    const QString s = QStringLiteral("AUTOSAVE");
    ini->BeginUpdate();
    ini->WriteBool(s, QStringLiteral("Enabled"), value.Enabled);
    ini->WriteInteger(s, QStringLiteral("Interval"), value.Interval);
    ini->WriteBool(s, QStringLiteral("BeforeCalc"), value.BeforeCalc);
    ini->WriteBool(s, QStringLiteral("Blinking"), value.Blinking);
    ini->EndUpdate();
}

// MaxCount is stored as given, 0 included, and copies that already exist are not touched here.
void TGlobalState::SetHistCopy(const THistCopyParams &value)
{
    FHistCopy = value;
    const QString s = QStringLiteral("HISTCOPY");
    ini->BeginUpdate();
    ini->WriteBool(s, QStringLiteral("Enabled"), value.Enabled);
    ini->WriteInteger(s, QStringLiteral("MaxCount"), value.MaxCount);
    ini->EndUpdate();
}

// The whole record replaces the one in memory, Server included, while the file keeps its own
// address. Callers therefore change a copy of Update(); a record built from scratch would leave
// the address empty until the settings are read again.
void TGlobalState::SetUpdate(const TUpdateParams &value)
{
    FUpdate = value;
    const QString s = QStringLiteral("UPDATE");
    ini->BeginUpdate();
    ini->WriteBool(s, QStringLiteral("CheckUpdate"), value.CheckUpdate);
    ini->WriteString(s, QStringLiteral("IgnorVersion"), value.IgnorVersion);
    ini->EndUpdate();
}

void TGlobalState::SetISMParams(const TISMParams &value)
{
    FISMParams = value;
    // One key holds all nine colours, so a single write is enough and no update pair is needed.
    ini->WriteString(QStringLiteral("ISM"), QStringLiteral("MMColors"), value.AsString());
}

namespace {
const QString kPath = QStringLiteral("PATH");
// Marks an unused slot, both as the default for a missing key and as the text written to the file.
const QString kNone = QStringLiteral("none");
QString PathKey(int i)
{
    return QStringLiteral("path_") + QString::number(i);
}
} // namespace

void TGlobalState::FullReopen()
{
    FileReopenList.clear();
    for (int i = 0; i < 10; ++i) {
        // A name whose file is missing, or is a folder, is only left out of the list. Its slot
        // stays in the INI file, so a file on a drive that comes back shows up again at the next
        // call.
        const QString name = ini->ReadString(kPath, PathKey(i), kNone);
        if (name != kNone && QFileInfo(name).isFile())
            FileReopenList.append(name);
    }
}

void TGlobalState::AddReopen(const QString &fileName)
{
    // The stored list is rotated in memory and written in one go, so that a crash part way
    // never loses or doubles an entry.
    std::array<QString, 10> paths;
    for (int i = 0; i < 10; ++i)
        paths[i] = ini->ReadString(kPath, PathKey(i), kNone);
    // 10 stands for "not stored yet" and keeps the loop that closes the gap from running.
    int found = 10;
    for (int i = 0; i < 10; ++i)
        if (paths[i] == fileName) {
            found = i;
            break;
        }
    // Closes the gap of the entry that moves up. With A, B, C stored and B added, found is 1 and
    // the list becomes A, C; the shift below makes room in front, and the result is B, A, C.
    for (int j = found; j < 9; ++j)
        paths[j] = paths[j + 1];
    // After a move this also clears the last place, which still holds the name just copied up or
    // the moved name itself.
    paths[9] = kNone; // a full list drops its oldest entry
    // Runs from the end, so that each name is copied on before its place is overwritten.
    for (int c = 9; c >= 1; --c)
        paths[c] = paths[c - 1];
    paths[0] = fileName;
    ini->BeginUpdate();
    for (int i = 0; i < 10; ++i)
        ini->WriteString(kPath, PathKey(i), paths[i]);
    ini->EndUpdate();
}

// ---- The settings of the run ----

namespace {
std::unique_ptr<TGlobalState> g_state;
}

// The file name is worked out once, at creation. There is no lock around the creation, which is
// why the calls belong to one thread.
TGlobalState &GlobalState()
{
    if (!g_state)
        g_state = std::make_unique<TGlobalState>(GetSettingsFileName());
    return *g_state;
}

// The setters have already written their keys, so nothing is saved here. References taken from
// GlobalState() are dead afterwards, and the next call builds a new object from the file.
void FreeGlobalState()
{
    g_state.reset();
}
