#pragma once
// Fixed texts of the summary report dialog.
#include <QString>
#include <QStringList>

enum TGrHint { ghObjectDescription, ghPersonsInfo, ghFireSafetySystems, ghFireHazard };

// The five bases of the calculation, in the order of their stored indexes.
QStringList GrBasisCalcTexts();
// The nine sections of the fire-hazard analysis (industrial method, newer templates) and their
// descriptions (empty for a section without one).
QStringList GrFireHazardHeadings();
QStringList GrFireHazardDescriptions();
QString GrHintCaption(TGrHint AHint);
// Empty where the hint has nothing to say for that report version.
QString GrHintText(TGrHint AHint, int AVersionReport);
// The hint beside the way of the industrial calculation.
QString GrCalcWayHint();
