#pragma once
// The reader of a survey archive's "project.json". Lenient: unknown keys are ignored, items that
// cannot be placed are skipped, and the reading succeeds as soon as anything was read. Keys match
// in any letter case and the first of two equal keys wins, except in a floor's "data" object,
// where every pair counts in file order. Numbers use "." whatever the user's settings are.
#include "draft/u_DraftModel.h"

#include <QString>

class TDraftModelJSONLoader : public TDraftModelLoader {
public:
    using TDraftModelLoader::TDraftModelLoader;
    // The largest "project.json" read: a real survey's is a few megabytes. What it may become is
    // bounded by TDraftJson: its nesting, its values, one string and all strings together; a
    // string over them is refused before the text is decoded. The largest accepted file (64 MB,
    // a million values, 16 million characters of strings, 100,000 items) takes 210 MB and 1.3 s
    // to read besides the program at rest; one string of 62 MB is refused in 0.3 s and 60 MB.
    static constexpr qint64 MaxProjectJsonBytes = 64 * 1024 * 1024;
    // Raises EQvError for a file over MaxProjectJsonBytes (refused unread) or over the limits of
    // TDraftJson, a top-level value that is no object, a working-hours time that is no date-time
    // and an HSL colour with fewer than three parts.
    bool LoadFromFolder(const QString &APath) override;
    TDraftItemType ItemTypeFromKey(const QString &AKey) const override;

protected:
    TMainFile MainFile() const override { return {QStringLiteral("project.json"), MaxProjectJsonBytes}; }
};

// "HSL(h,s%,l%)" in any letter case, an SVG colour name or "#" hex; -1 for an empty or unknown
// text. Raises EQvError for an HSL text with fewer than three parts.
int ParseDraftColor(const QString &AText);
// The path without everything from its first "?" on.
QString StripQuerySuffix(const QString &APath);
// A working-hours time: ISO 8601 or the user's regional date and time forms. Raises EQvError.
double ParseDraftDateTime(const QString &AText);
