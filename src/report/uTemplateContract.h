#pragma once
// What the report builder looks for in each template it fills: the marks the generation steps
// replace, the blocks they keep or delete, and for a template inserted once per scenario or
// attachment the mark it must end with, where the next copy goes. A checker holds a template
// against that table, so a template edited by hand is known to fit before a report is built on it.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <vector>

struct TTemplateContract {
    QString FileName;   // "ReportTemplate.docx"
    QStringList Marks;  // names of "{Var_<name>}" placeholders
    QStringList Blocks; // names of "{If_<name>}" … "{EndIf_<name>}" blocks
    // Texts that must occur as they are, such as the parameter cells of the total-risk table.
    QStringList Texts;
    // Marks or texts that must stand inside a block: (text, block name).
    QList<QPair<QString, QString>> Inside;
    QString Chain;         // the placeholder name the template ends with, empty for a main template
    bool Contents = false; // a table-of-contents field is needed
};

// The result for one template file.
struct TTemplateCheck {
    QString FileName;
    QString Error;            // the file could not be opened as a document
    QStringList MissingMarks; // as written in the document: "{Var_Title}", "{If_F11}", …
    QStringList BlockErrors;  // one Russian sentence per unbalanced or nested block
    QString ChainError;       // the chain placeholder is missing or not the last mark
    bool Ok() const
    {
        return Error.isEmpty() && MissingMarks.isEmpty() && BlockErrors.isEmpty() && ChainError.isEmpty();
    }
    // Every finding, one per line, for the user or a test message.
    QString Report() const;
};

// The table of every template the program ships, main templates and sub-templates.
const std::vector<TTemplateContract> &ShippedTemplateContracts();
// The entry for a file name (letter case ignored); nullptr when the name is not one of them.
const TTemplateContract *FindTemplateContract(const QString &AFileName);

// Every block mark of a document text in order, checked per name: a start without an end, an end
// without a start, a start inside an open block of the same name (the builder cuts from a start to
// the next end, so such a block loses its tail).
QStringList CheckTemplateBlocks(const QString &AText);

// Opens the template with the report's document engine and checks it against the contract.
TTemplateCheck CheckTemplate(const QString &APath, const TTemplateContract &AContract);
// The same with the contract found by the file's name; an unknown name is reported as an error.
TTemplateCheck CheckTemplate(const QString &APath);
