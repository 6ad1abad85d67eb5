#pragma once
// When a model part was last calculated. The fire-risk project compares its copy of these
// stamps with the model's to tell whether the stored results are still current.
#include "base/u_DateTime.h"

class TResultInfo {
public:
    TResultInfo() = default;
    virtual ~TResultInfo() = default;

    TDateTime DateTimeOfCalc() const { return FDateTimeOfCalc; }
    TDateTime FirstDateTime() const { return FFirstDateTime; }

    void Clear();
    bool IsEmpty() const;
    // A calculation has just finished: stamp it now, and start the series when none is open.
    void Setup();
    // Stamps read back from a file.
    void Setup(TDateTime ADateTime, TDateTime AFirstDateTime);
    // Less than one whole second apart.
    bool SameAs(const TResultInfo &AResultInfo) const;
    bool SameFirstAs(const TResultInfo &AResultInfo) const;

    // Copies both stamps from ASource; a missing source is a programming error.
    void Assign(const TResultInfo *ASource);
    virtual void AssignTo(TResultInfo *ADest) const;

private:
    TDateTime FDateTimeOfCalc = 0;
    TDateTime FFirstDateTime = 0;
};
