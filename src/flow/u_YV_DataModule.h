#pragma once
// The flow side's built-in data: the person categories with their horizontal projection areas
// and pictures (node editor), and the stretcher report template. Loaded once from the program's
// resources on first use. GUI thread.
#include <QString>

#include <vector>

struct TPersonCategory {
    int id = 0;
    QString Age;         // the category as the pickers show it
    double S = 0;        // horizontal projection area of one person, m2
    int ImageIndex = -1; // picture of the category, -1 for none
};

class TdmDataModule {
public:
    static constexpr int MMImageCount = 16;

    // The program's one instance; raises EQvError when the built-in table is missing or damaged.
    static TdmDataModule &Instance();

    // The rows in table order.
    const std::vector<TPersonCategory> &Categories() const { return FCategories; }
    const TPersonCategory *FindCategory(int AId) const;
    // ImageIndex of category ARecNo, -1 when there is none.
    int GetMMImageIndex(int ARecNo) const;
    // "<category>: <area> кв.м." of category ARecNo, empty when there is none.
    QString GetMMRow(int ARecNo) const;
    // The resource path of picture AIndex (0..15), empty outside.
    static QString MMImagePath(int AIndex);
    // The stretcher report: an RTF text with "$$" placeholders.
    static const QString &NosilkiReportTemplate();

    // Reads the category table from CSV text (exposed for its tests).
    static std::vector<TPersonCategory> ParseCategories(const QString &AText);

private:
    TdmDataModule();
    std::vector<TPersonCategory> FCategories;
};
