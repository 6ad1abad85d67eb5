#pragma once
// What the command module sees of the fire-risk assessment kept beside the open project. Declared
// here so that the assessment can implement it without reaching up into the shell. GUI thread only.
#include <QString>

class IAssessmentProject {
public:
    virtual ~IAssessmentProject() = default;
    virtual void SaveToFile(const QString &AFileName) = 0;
    virtual void LoadFromFile(const QString &AFileName) = 0;
    // One assessment scenario per scenario model.
    virtual void SyncData(bool AFull) = 0;
    virtual void MoveFact(int ACurIndex, int ANewIndex) = 0;
    // The scenario list is to be refreshed.
    virtual void ModelListNeedUpdate() = 0;
};
