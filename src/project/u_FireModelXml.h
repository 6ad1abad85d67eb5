#pragma once
// The project description "fireModel.xml": project options, file and program stamps, the display
// settings that travel with the project, one element per model variant and the shared floors;
// and the smaller single-model document with the same vocabulary. GUI thread only.
#include "base/xml/u_XmlDocument.h"
#include "project/u_XmlValues.h"

class TFMScenario;
class TFireModel;

// The version every document is written with.
constexpr int FireModelXmlVersion = 3;

// Builds the project document as a tree (the saved file is streamed text, byte for byte what this
// tree prints).
void WriteFMScenarioDocument(TFMScenario *AScenario, pugi::xml_document &ADoc);
// The text of the project file, streamed into memory.
QByteArray FMScenarioXmlBytes(TFMScenario *AScenario);
// Why LoadFMScenarioXml would refuse AText, in Russian: for its size, nesting, nodes or values (each
// variant to FireModelVariantLimits, the whole to FireModelDescriptionLimits), or for its objects
// (AObjects, recorded as the text was written by FMScenarioXmlText) over a count of their kind or,
// with the trees of the text as the reader holds them, over the reader's budget (the reader's own
// functions charge them in the reader's order, ATailName read last as LoadFMScenarioXml reads it);
// empty when it would read it. Any thread. A save checks the description with it before it is
// written.
// AMaxObjectBytes: the reader's budget (TXmlReadContext::MaxObjectBytes).
QString FMScenarioXmlRefusal(std::string_view AText, const TXmlObjectTally &AObjects,
                             const char *ATailName = nullptr,
                             qint64 AMaxObjectBytes = MaxDocumentObjectBytes);

// What a project description may become, from the largest real one (a project of 20 floors and 11
// variants of 5,000 rooms, 8,000 doors and a 10,000-segment network: 91 MB, each variant some 8 MB
// of text, 0.14 million elements and 0.5 million attributes, 7 levels deep, 18 MB of values of at
// most 28 bytes) and from what a read may cost: the largest description accepted stays under 300 MB
// above the idle program on every path. The description as a whole, whichever path reads it: at
// most MaxPackageDescriptionBytes (u_FireModelFile.h) of text, its values together at most
// MaxDescriptionValueBytes (the strings made of them take up to twice that), each value 1 MB,
// 64 levels. It is read a variant at a time, each variant (and each other child of the root) held
// to FireModelVariantLimits: a tree of at most 128 MB, three times that of a real variant. A file
// that cannot be read so (an older one-model project, a DOCTYPE) is read whole, its whole tree
// (text and nodes) held to the description's size. The objects, the tree alive while they are read
// and the strings of long values are held together by their own budget (TXmlObjects,
// MaxDocumentObjectBytes). Measured opening the package (peak resident memory above the idle
// program): read by variants, the largest accepted (objects and long names to the budget) 231 MB, a
// variant's tree at its limit 130 MB, the values together at theirs 87 MB; read whole, the tree at
// its limit 191 MB, the values together at theirs 79 MB; refused at the budget, at most 245 MB; the
// largest real project 182 MB.
constexpr qint64 MaxDescriptionValueBytes = qint64(40) << 20;
const TXmlLimits &FireModelVariantLimits();
const TXmlLimits &FireModelDescriptionLimits();

// The file forms; errors of the file and of parsing reach the caller as EQvError. The loader's
// messages about dropped entries go to AMessages when given.
// AWriteTail appends what the caller keeps beside the description (such as "AttachList") as the
// last children of the root.
void SaveFMScenarioXml(TFMScenario *AScenario, const QString &AFileName,
                       const std::function<void(TXmlOut)> &AWriteTail = {});
// The same text made in memory, byte for byte the file's. ASizeHint: room taken at once (the size
// of the project's last description), so that 90 MB of text is not moved as it grows. AObjects,
// when given, receives what the text's objects are by the reader's measure (FMScenarioXmlRefusal).
std::string FMScenarioXmlText(TFMScenario *AScenario, const std::function<void(TXmlOut)> &AWriteTail = {},
                              size_t ASizeHint = 0, TXmlObjectTally *AObjects = nullptr);
void LoadFMScenarioXml(TFMScenario *AScenario, const QString &AFileName, QStringList *AMessages = nullptr);
using TXmlElementProc = std::function<void(pugi::xml_node AElement)>;
// The file is read one variant at a time: a large project never has its whole tree in memory.
// AReadTail gets the first child of the root named ATailName (what the caller keeps beside the
// description, such as "AttachList") after everything else was read. The project's models and
// floors must be fresh (a read that has to start over empties them).
void LoadFMScenarioXml(TFMScenario *AScenario, const QString &AFileName, TXmlReadContext &AContext,
                       const char *ATailName = nullptr, const TXmlElementProc &AReadTail = {});

// The single-model document: stamps, then the variant's elements under the root.
void WriteFireModelDocument(TFireModel *AModel, pugi::xml_document &ADoc);
void SaveFireModelXml(TFireModel *AModel, const QString &AFileName);
// Reads "ModelInfo", the fire plan (an older "FloorList" inside "Ovindra" supplies the floors)
// and the network, then fits the network's floor count to the plan's.
void LoadFireModelXml(TFireModel *AModel, const QString &AFileName, QStringList *AMessages = nullptr);
