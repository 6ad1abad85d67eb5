#pragma once
// Drawing and calculation settings of the evacuation path network, kept in "settingsUnion.ini"
// apart from the main settings: read once at start-up, written once at program end.
// GUI thread only.
#include "base/u_FontPrm.h"

#include <QString>

// application data + "Hollant/", created when missing.
QString GetHollantSettingsPath();
// The work folder of the network reports: private temporary folder + "Hollant/" (not created).
QString GetHollantWorkPath();

class TYV_DrawingSets {
public:
    int ShUch = 4;             // segment width, pixels
    int ColorUch = 32768;      // horizontal segments
    int ColorDUch = 32768;     // doorways
    int ColorLUpUch = 32768;   // stairs and ramps going up
    int ColorLDownUch = 32768; // stairs and ramps going down
    int ShUz = 7;              // node diameter, pixels
    int ENodeSize = 7;         // entry and exit node diameter, pixels
    int ColorUz = 32768;
    int DoNum = 2;           // node to its number, pixels
    int Dl_str = 13;         // arrow length, pixels
    double angle_str = 0.35; // arrow head angle
    bool Str_v = false;      // arrows on segments
    bool raz_vr = false;     // different arrival times where flows merge
    bool vr_sk = false;      // congestion times are evaluated
    bool Full_Report = true;
    int precision = 3; // decimal places of the flow calculation, at least 3
    QString SFontName = QStringLiteral("Arial");
    int SFontHeight = 12;
    int SFontColor = 0;
    bool QuestionMark = true;     // "?" on segments with insufficient data
    bool ShowNumChl = false;      // number of people at nodes
    bool MarkAreaVisible = false; // segment labels
    TFontPrm MarkAreaFont{QStringLiteral("Arial"), 10, 0, 0};
    TFontPrm MarkNodeFont{QStringLiteral("Arial"), 10, 0, 0};

    // A missing file or key gives the default.
    void LoadFromFile(const QString &fileName);
    // Writes every key; returns whether the file was written.
    bool SaveToFile(const QString &fileName) const;
};

// The file the settings are read from and saved to: the settings folder's "settingsUnion.ini",
// seeded from an older "settings.ini" when it does not exist yet.
QString DrawingSetsFileName();

// The settings of the run, created and loaded on first use.
TYV_DrawingSets &DrawingSets();
// Program end: saves the settings (when they were loaded) to DrawingSetsFileName() and frees them.
void SaveAndFreeDrawingSets();
