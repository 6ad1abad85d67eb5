#pragma once
// Checks an evacuation network before the flow calculation: every fault becomes one Russian line
// ending in ";" that names the faulty segment or node. An empty result means the scheme may be
// calculated. One thread at a time per network (floor captions may be cached while checking).
#include <QString>
#include <QStringList>

#include <vector>

class TPipeLine;

class TPipeLineErrorChecker {
public:
    // Empties AErrorList and fills it with the error lines.
    static void Check(TPipeLine &APipeLine, QStringList &AErrorList);
    // The error lines, each followed by a line break; empty when the scheme is sound.
    static QString Check(TPipeLine &APipeLine);
    // What a sound scheme should still be told and that does not stop a run: the entrances whose
    // people reach an exit through no calculation point, once the scheme carries a point at all.
    // Empty for a scheme that has errors.
    static QStringList Notes(TPipeLine &APipeLine);

private:
    TPipeLineErrorChecker(TPipeLine &APipeLine, QStringList &AErrorList);

    void Execute();
    void CheckAreasAndEntrances();
    void WalkFlow(int ANode);
    void AddAreaError(const QString &AText, int AArea);
    void AddNodeError(const QString &AText, int ANode);

    std::vector<bool> node_buf; // visited flags of the flow walk, by node index
    int out_count = 0;          // exits met in the flow being walked
    int FWalkExits = 0;         // exits met by the current walk
    TPipeLine &FPipeLine;
    QStringList &FErrorList;
    std::vector<std::vector<std::pair<int, int>>> FNodeEnds; // node -> (segment, other end), walk order
    std::vector<bool> FAreaWalked;
};
