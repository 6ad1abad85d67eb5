#pragma once
// The user's settings (one INI file in the home folder) and the folders of the program.
// Every folder name ends with "/". The application-data folder and the private temporary folder
// are the platform's (QStandardPaths, which follows XDG_DATA_HOME and XDG_RUNTIME_DIR).
// GUI thread only, except the folder functions, which any thread may call.
#include "base/u_FontPrm.h"
#include "base/u_IniFile.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

// ---- Folders ----

QString GetAppDataPath();     // the user's application-data folder (not created)
QString GetPrivateTempPath(); // a per-user temporary folder only its owner may enter (created, mode 0700)
QString GetExePath();         // folder of the running program file
QString GetHomeDir();         // application data + "Ovindra/", created on every call
QString GetAppTempPath();     // home + "XqTemp/", created on every call
QString GetDownloadsPath();   // home + "Downloads/"
QString GetExeDataPath();     // program folder + "Data/"
QString GetUserDataPath();    // home + "Data/"
QString GetExeDictPath();     // program folder + "Data/Dict/"
QString GetUserDictPath();    // home + "Data/Dict/"

// The settings file of a program file: home folder + the program's file name without its
// extension (when it has one) + ".ini".
QString SettingsFileNameFor(const QString &programFile);
QString GetSettingsFileName(); // for the running program: "quorvantile.ini"

// ---- Settings records ----

struct TRoomParams {
    bool VisibleRoomName = true;
    int RoomColor = 0;
    std::uint8_t RoomColorTransp = 100;
    TFontPrm MarkFont{QStringLiteral("Arial"), 10, 0, 0};
    friend bool operator==(const TRoomParams &, const TRoomParams &) = default;
};

struct TDoorParams {
    int DoorColor1 = 255;
    int DoorColor2 = 16711680;
    int DoorColor3 = 32768;
    std::uint8_t DoorColorTransp = 150;
    int WindowColor = 15780518;
    friend bool operator==(const TDoorParams &, const TDoorParams &) = default;
};

struct TCalcPointParams {
    std::uint8_t Size = 10;
    int Color = 16711680;
    TFontPrm MarkFont{QStringLiteral("Arial"), 10, 0, 0};
    friend bool operator==(const TCalcPointParams &, const TCalcPointParams &) = default;
};

struct TAutoSaveParams {
    bool Enabled = true;
    std::uint8_t Interval = 5; // minutes
    bool BeforeCalc = true;
    bool Blinking = true;
    friend bool operator==(const TAutoSaveParams &, const TAutoSaveParams &) = default;
};

struct THistCopyParams {
    bool Enabled = true;
    std::uint8_t MaxCount = 5;
    friend bool operator==(const THistCopyParams &, const THistCopyParams &) = default;
};

struct TUpdateParams {
    bool CheckUpdate = true;
    QString IgnorVersion;
    // Address of the update server ("http://host[:port]"), key "Server"; set by whoever installs
    // the program and never written back. Empty: there is no server to ask.
    QString Server;
    friend bool operator==(const TUpdateParams &, const TUpdateParams &) = default;
};

// Colours of the mobility groups 0 to 8; -1 leaves the colour to the painter.
struct TISMParams {
    static constexpr int Count = 9;
    std::array<int, Count> MMColors{-1, -1, -1, -1, -1, -1, -1, -1, -1};

    QString AsString() const; // "c0,c1,...,c8"
    // Entry i is taken when it exists and is an integer, otherwise it becomes -1.
    void FromString(const QString &value);
    friend bool operator==(const TISMParams &, const TISMParams &) = default;
};

// ---- The settings object ----

// Reads every setting when created and writes nothing then; each setter stores its value and
// writes its keys to the file at once.
class TGlobalState {
public:
    explicit TGlobalState(const QString &iniFileName);

    bool InvertMouseWheel() const { return FInvertMouseWheel; }
    bool ZoomToMouse() const { return FZoomToMouse; }
    int BkgColor() const { return FBkgColor; }
    const TRoomParams &RoomParams() const { return FRoomParams; }
    const TDoorParams &DoorParams() const { return FDoorParams; }
    bool Resampling() const { return FResampling; }
    const TCalcPointParams &CalcPointParams() const { return FCalcPointParams; }
    const QString &DontUpdateForVersion() const { return FDontUpdateForVersion; }
    const TAutoSaveParams &AutoSave() const { return FAutoSave; }
    const THistCopyParams &HistCopy() const { return FHistCopy; }
    const TUpdateParams &Update() const { return FUpdate; }
    const TISMParams &ISMParams() const { return FISMParams; }
    bool ShowHint() const { return FShowHint; }
    // Where the help commands send the user: the PDF reader's download page (named when the
    // manual cannot be opened) and the video lessons (empty: not set up).
    const QString &ReaderDownloadUrl() const { return FReaderDownloadUrl; }
    const QString &VideoUrl() const { return FVideoUrl; }

    void SetInvertMouseWheel(bool value);
    void SetZoomToMouse(bool value);
    void SetBkgColor(int value);
    void SetRoomParams(const TRoomParams &value);
    void SetDoorParams(const TDoorParams &value);
    void SetResampling(bool value);
    void SetCalcPointParams(const TCalcPointParams &value);
    void SetDontUpdateForVersion(const QString &value);
    void SetAutoSave(const TAutoSaveParams &value);
    void SetHistCopy(const THistCopyParams &value);
    void SetUpdate(const TUpdateParams &value);
    void SetISMParams(const TISMParams &value);
    void SetShowHint(bool value);
    void SetReaderDownloadUrl(const QString &value);
    void SetVideoUrl(const QString &value);

    // Rebuilds FileReopenList from "path_0" to "path_9": the stored names whose files exist.
    void FullReopen();
    // Puts the name at the top of the stored list ("path_0"); an equal stored name moves up,
    // the oldest falls off a full list. FileReopenList is left as it is.
    void AddReopen(const QString &fileName);

    std::unique_ptr<TIniFile> ini;
    QString IniFileName;
    QStringList FileReopenList; // most recent first

private:
    TFontPrm ReadMarkFont(const QString &key, const QString &legacySection) const;

    bool FInvertMouseWheel = false;
    bool FZoomToMouse = true;
    int FBkgColor = 16777215;
    TRoomParams FRoomParams;
    TDoorParams FDoorParams;
    bool FResampling = true;
    TCalcPointParams FCalcPointParams;
    QString FDontUpdateForVersion;
    TAutoSaveParams FAutoSave;
    THistCopyParams FHistCopy;
    TUpdateParams FUpdate;
    TISMParams FISMParams;
    bool FShowHint = true;
    QString FReaderDownloadUrl;
    QString FVideoUrl;
};

// The settings of the run, created on first use over GetSettingsFileName().
TGlobalState &GlobalState();
// Frees the settings object (program end; tests start over with it).
void FreeGlobalState();
