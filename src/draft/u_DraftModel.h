#pragma once
// A survey draft in memory: the project facts, the floors with the items placed on them, the
// comments with their media and the layers that decide which items are shown. The model owns
// the folder its archive was unpacked into; every media path in it is relative to that folder,
// which goes with the model. GUI thread only.
#include "project/u_FireModel_Scenario.h"

#include <QLockFile>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

class TDraftLayerList;

// Scoped because the plan's item types have an itNone of their own; every other kind has a
// plain name below.
enum class TDraftItemType : std::uint8_t {
    itNone,
    itMan,
    itRoom,
    itHeight,
    itStair,
    itDoor,
    itOpening,
    itOffensive,
    itCommentary,
    itEvacuation,
    itSize,
    itGreenDottedLine,
    itBlackDottedLine,
    itGreyDottedLine,
    itObstruction
};
inline constexpr TDraftItemType itMan = TDraftItemType::itMan;
inline constexpr TDraftItemType itRoom = TDraftItemType::itRoom;
inline constexpr TDraftItemType itHeight = TDraftItemType::itHeight;
inline constexpr TDraftItemType itStair = TDraftItemType::itStair;
inline constexpr TDraftItemType itDoor = TDraftItemType::itDoor;
inline constexpr TDraftItemType itOpening = TDraftItemType::itOpening;
inline constexpr TDraftItemType itOffensive = TDraftItemType::itOffensive;
inline constexpr TDraftItemType itCommentary = TDraftItemType::itCommentary;
inline constexpr TDraftItemType itEvacuation = TDraftItemType::itEvacuation;
inline constexpr TDraftItemType itSize = TDraftItemType::itSize;
inline constexpr TDraftItemType itGreenDottedLine = TDraftItemType::itGreenDottedLine;
inline constexpr TDraftItemType itBlackDottedLine = TDraftItemType::itBlackDottedLine;
inline constexpr TDraftItemType itGreyDottedLine = TDraftItemType::itGreyDottedLine;
inline constexpr TDraftItemType itObstruction = TDraftItemType::itObstruction;
constexpr int DraftItemTypeCount = int(itObstruction) + 1;

enum TCommentType : std::uint8_t { ctText, ctAudio, ctPhoto, ctVideo, ctMedia };
constexpr int CommentTypeCount = ctMedia + 1;

enum TArrowDirection : std::uint8_t { drLeft, drRight, drDown, drUp };
enum TOpeningType : std::uint8_t { otWindow, otOpening };

using TFloatPointArray = std::vector<QPointF>;
using TIsCommentTypeArray = std::array<std::int16_t, CommentTypeCount>;

struct TWorkingHours {
    bool FullDay = false;
    double TimeFrom = 0; // days, as the program's date-time values
    double TimeTo = 0;
};

class TDraftComment {
public:
    // A media comment is given a closer type by the extension of its value.
    TDraftComment(TCommentType ACommentType, const QString &AValue);
    ~TDraftComment();
    TDraftComment(const TDraftComment &) = delete;
    TDraftComment &operator=(const TDraftComment &) = delete;

    TCommentType CommentType() const { return FCommentType; }
    const QString &Value() const { return FValue; }
    bool IsMedia() const { return FCommentType != ctText; }
    QString DispName() const;

    // The media file ATempPathProj + Value with links followed, when it lies inside ATempPathProj;
    // empty for a text comment or a missing file.
    QString MediaFile(const QString &ATempPathProj) const;
    // Hands the media file to the desktop's program, or with AOpenAs to a program the user picks
    // (asked over AParent). Only a file inside ATempPathProj is opened; False for a text comment,
    // a missing file, a cancelled choice or a refused start.
    bool Open(const QString &ATempPathProj, bool AOpenAs, QWidget *AParent = nullptr);
    // True when a started program's handle was closed.
    bool Close();

private:
    std::int64_t FHandle = 0;
    TCommentType FCommentType;
    QString FValue;
};

class TDraftCommentList {
public:
    int Count() const { return int(FItems.size()); }
    TDraftComment *Items(int AIndex) const { return FItems[size_t(AIndex)].get(); }
    TDraftComment *Add(std::unique_ptr<TDraftComment> AComment);
    void Delete(int AIndex);
    std::unique_ptr<TDraftComment> Extract(int AIndex);
    void Clear();
    const TIsCommentTypeArray &IsTypes() const { return FIsTypes; }
    bool CloseAll();

private:
    std::vector<std::unique_ptr<TDraftComment>> FItems;
    TIsCommentTypeArray FIsTypes{};
};

class TDraftInfo {
public:
    explicit TDraftInfo(int AID = 0) : FID(AID) {}
    virtual ~TDraftInfo() = default;
    int ID() const { return FID; }
    void SetID(int Value) { FID = Value; }
    TDraftCommentList &Comments() { return FComments; }
    const TDraftCommentList &Comments() const { return FComments; }

private:
    int FID;
    TDraftCommentList FComments;
};

template <class T> class TDraftOwnList {
public:
    int Count() const { return int(FItems.size()); }
    T *Items(int AIndex) const { return FItems[size_t(AIndex)].get(); }
    T *Add(std::unique_ptr<T> AItem)
    {
        FItems.push_back(std::move(AItem));
        return FItems.back().get();
    }
    void Clear() { FItems.clear(); }
    bool AllowIndex(int AIndex) const { return AIndex >= 0 && AIndex < Count(); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<std::unique_ptr<T>> FItems;
};

using TDraftInfoList = TDraftOwnList<TDraftInfo>;

class TDraftItem {
public:
    explicit TDraftItem(TDraftItemType AItemType) : FItemType(AItemType) {}
    virtual ~TDraftItem() = default;
    TDraftItemType ItemType() const { return FItemType; }
    TDraftCommentList &Comments() { return FComments; }
    const TDraftCommentList &Comments() const { return FComments; }
    // The icon of this item among the icons of its kind.
    virtual int ItemTypeIndex() const { return 0; }

    TFloatPointArray Points;
    int Color = 0; // red in the low byte; -1 none
    QString UUID;

private:
    TDraftItemType FItemType;
    TDraftCommentList FComments;
};

class TDraftItemMan : public TDraftItem {
public:
    TDraftItemMan() : TDraftItem(itMan) {}
    int Count = 0;
    int Projection = 0; // index into "MANPROJECTION"
    int Mobility = 0;   // index into "MANMOBILITY"
    bool Staff = false; // staff, or visitors
};

// The eight note and line kinds.
class TDraftItemComment : public TDraftItem {
public:
    using TDraftItem::TDraftItem;
    QString Comment;
};

class TDraftItemRoom : public TDraftItem {
public:
    TDraftItemRoom() : TDraftItem(itRoom) {}
    double Height = 0, Width = 0, Depth = 0;
    int NameIndex = 0; // index into "LISTROOM"
};

class TDraftItemHeight : public TDraftItem {
public:
    TDraftItemHeight() : TDraftItem(itHeight) {}
    double Height = 0;
    int HeightTo = 0; // index into "HEIGHT"
};

class TDraftItemStair : public TDraftItem {
public:
    TDraftItemStair() : TDraftItem(itStair) {}
    int TypeStair = 0; // index into "STAIR"
    double Height = 0, Width = 0;
    bool Up = false;
};

class TDraftItemDoor : public TDraftItem {
public:
    TDraftItemDoor() : TDraftItem(itDoor) {}
    double Width = 0, Height = 0;
    TArrowDirection Direction = drLeft;
    bool IsAntiFire = false;
    double Canvas = 0, Thickness = 0;
};

class TDraftItemOpening : public TDraftItem {
public:
    TDraftItemOpening() : TDraftItem(itOpening) {}
    int ItemTypeIndex() const override { return OpeningType == otWindow ? 1 : 0; }
    double Width = 0, Height = 0, Long = 0, HeightFromFloor = 0;
    TOpeningType OpeningType = otWindow;
};

// A new item of the class that holds kind AItemType; nullptr for no kind and unknown kinds.
std::unique_ptr<TDraftItem> NewDraftItem(TDraftItemType AItemType);

using TDraftItemList = TDraftOwnList<TDraftItem>;

class TDraftFloor : public TDraftInfo {
public:
    explicit TDraftFloor(int AID = 0) : TDraftInfo(AID) {}
    QString Name;
    QString LayoutSrc; // relative to the model's folder
    int Width = 0, Height = 0;
    double ElScale() const { return FElScale > 0 ? FElScale : 1; }
    void SetElScale(double Value) { FElScale = Value; }
    TDraftItemList &DraftItems() { return FDraftItems; }
    const TDraftItemList &DraftItems() const { return FDraftItems; }
    QString DispName() const;

private:
    double FElScale = 0;
    TDraftItemList FDraftItems;
};

using TDraftFloorList = TDraftOwnList<TDraftFloor>;

// The fourteen single project facts, in their fixed order.
enum TDraftFact : std::uint8_t {
    dfFunctionalType,
    dfFireProtectionSystems,
    dfAutomaticSetFirefighting,
    dfAutonomousSetFirefighting,
    dfTypesFireDetectors,
    dfAlertAndEvacuationSystem,
    dfSmokeVentilationSystems,
    dfInternalFirePipe,
    dfOutdoorFirePipe,
    dfHeating,
    dfPowerSupply,
    dfVentilation,
    dfPrimaryExtinguishingMedia,
    dfFireSpacing
};
constexpr int DraftFactCount = dfFireSpacing + 1;
// The key of a fact in the archive ("FunctionalType", ...) and its caption.
QString DraftFactKey(int AFact);
QString DraftFactCaption(int AFact);

class TDraftModel : public IProjectDraft {
public:
    TDraftModel();
    ~TDraftModel() override;
    TDraftModel(const TDraftModel &) = delete;
    TDraftModel &operator=(const TDraftModel &) = delete;

    static QString GetNameItemType(int AItemType);

    // Reads a survey archive through the archive reader; the model changes only on success.
    bool LoadFromFile(const QString &AFileName) override;

    // The unpacked archive's folder ending in "/"; empty before the first load.
    const QString &TempPathProj() const { return FTempPathProj; }
    QString ID;
    QString Name;
    QString Address;
    TWorkingHours WorkingHours;
    bool Attic = false;
    TDraftCommentList &Comments() { return FComments; }
    TDraftInfoList &Constructions() { return FConstructions; }
    TDraftInfo &Fact(int AFact) { return *FFacts[size_t(AFact)]; }
    TDraftInfo &FunctionalType() { return Fact(dfFunctionalType); }
    TDraftInfo &FireProtectionSystems() { return Fact(dfFireProtectionSystems); }
    TDraftInfo &AutomaticSetFirefighting() { return Fact(dfAutomaticSetFirefighting); }
    TDraftInfo &AutonomousSetFirefighting() { return Fact(dfAutonomousSetFirefighting); }
    TDraftInfo &TypesFireDetectors() { return Fact(dfTypesFireDetectors); }
    TDraftInfo &AlertAndEvacuationSystem() { return Fact(dfAlertAndEvacuationSystem); }
    TDraftInfo &SmokeVentilationSystems() { return Fact(dfSmokeVentilationSystems); }
    TDraftInfo &InternalFirePipe() { return Fact(dfInternalFirePipe); }
    TDraftInfo &OutdoorFirePipe() { return Fact(dfOutdoorFirePipe); }
    TDraftInfo &Heating() { return Fact(dfHeating); }
    TDraftInfo &PowerSupply() { return Fact(dfPowerSupply); }
    TDraftInfo &Ventilation() { return Fact(dfVentilation); }
    TDraftInfo &PrimaryExtinguishingMedia() { return Fact(dfPrimaryExtinguishingMedia); }
    TDraftInfo &FireSpacing() { return Fact(dfFireSpacing); }
    TDraftFloorList &Floors() { return FFloors; }
    const TDraftFloorList &Floors() const { return FFloors; }
    TDraftLayerList *Layers() const { return FLayers.get(); }
    void SetLayers(std::unique_ptr<TDraftLayerList> Value);
    // What the last load left out (paths outside the folder), in Russian; empty when nothing.
    QStringList LoadMessages;

private:
    friend class TDraftModelLoader;
    // Everything the archive gives, and the folder, change places with AOther; the layers stay.
    void SwapContent(TDraftModel &AOther);

    QString FTempPathProj;
    // Marks the folder as this running copy's, so that no other start removes it; released after
    // the folder is deleted.
    std::unique_ptr<QLockFile> FTempPathLock;
    TDraftCommentList FComments;
    TDraftInfoList FConstructions;
    std::array<std::unique_ptr<TDraftInfo>, DraftFactCount> FFacts;
    TDraftFloorList FFloors;
    std::unique_ptr<TDraftLayerList> FLayers;
};

// Unpacks an archive into a fresh folder "tmp_draft_<n>" of the program's temporary folder and
// lets LoadFromFolder read it into a fresh model, which replaces the content of the given model
// only when the reading succeeds: a refused archive, a failed reading or an error leaves the
// model, its folder and its files as they were.
// An archive refused as such (not a ZIP archive, an unsafe or too large one) raises EQvError with
// DraftOpenErrorText; False means the archive holds no draft.
class TDraftModelLoader {
public:
    explicit TDraftModelLoader(TDraftModel *ADraftModel);
    virtual ~TDraftModelLoader() = default;
    bool LoadFromFile(const QString &AFileName);
    virtual bool LoadFromFolder(const QString &APath) = 0;
    virtual TDraftItemType ItemTypeFromKey(const QString &AKey) const = 0;

protected:
    // The file of the archive that LoadFromFolder reads whole and the most it may be: it is
    // unpacked first, within that bound before and while it is written; the other files after it.
    struct TMainFile {
        QString Name;
        qint64 MaxBytes = 0;
    };
    virtual TMainFile MainFile() const = 0;

    TDraftModel *FDraftModel;
};

// The message of a draft archive that cannot be opened: the file once, then the reason (in Russian,
// without the file's name; empty: the archive holds no draft).
QString DraftOpenErrorText(const QString &AFileName, const QString &AReason = QString());

// Copies the values of one item onto an object of another model.
class TDraftItemTransmitter {
public:
    explicit TDraftItemTransmitter(TDraftItem *ADraftItem) : FDraftItem(ADraftItem) {}
    virtual ~TDraftItemTransmitter() = default;
    void AddParam(const QString &AParam);
    void DelParam(const QString &AParam);
    void ClearParams() { FTransParams.clear(); }
    bool Transmitable(const QString &AParam) const;
    bool AllowTransmit(void *ATag) const;
    bool Transmit(void *ATag);

protected:
    virtual bool DoTransmit(TDraftItem *AItem, void *ATag) = 0;
    virtual bool AllowTarget(TDraftItem *AItem, void *ATag) const = 0;
    TDraftItem *FDraftItem;
    QStringList FTransParams;
};

// A text read from a file without byte-order mark as code page 1251: when it is really UTF-8,
// the decoded text; otherwise the text itself.
QString DecodeUtf8Fallback(const QString &AText);
// The colour value (red + 256 green + 65536 blue) of hue AH (degrees), saturation AS and
// lightness AL (per cent).
int HslToColor(int AH, int AS, int AL);
// The path AValue made relative to a draft folder with "/" separators; empty when it is absolute
// or would leave the folder.
QString DraftRelativePath(const QString &AValue);
