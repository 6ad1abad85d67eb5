#pragma once
// The movement histories of a fire plan's persons, kept beside the project description in one
// ".ismresult" file per model variant (root "PersonList" with the calculation time stamp), so
// that a saved project reopens with its individual-flow results. GUI thread only.
#include <QString>

class TGraphicXQ;

class TXMLIsmSerilizer {
public:
    explicit TXMLIsmSerilizer(TGraphicXQ *AGraphicModel) : FGraphicModel(AGraphicModel) {}

    // False without writing when the plan has no individual-flow stamp or no person has a
    // history; otherwise writes the file (EQvError when it cannot be written) and answers true.
    bool SaveToFile(const QString &AFileName);
    // Empties every history, then restores them from the file. False when there is no stamp,
    // no file, or the file belongs to another calculation (then the stamp is cleared). A history
    // whose indexes do not fit its own points is dropped. EQvError when the file cannot be parsed.
    bool LoadFromFile(const QString &AFileName);

private:
    TGraphicXQ *FGraphicModel; // not owned
};
