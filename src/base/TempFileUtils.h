#pragma once
// A file in the user's private temporary folder that lives as long as its stream object: report fragments
// are written to it and handed to another program, and the file goes when the object is freed.
#include <QFile>

class TTempFileStream : public QFile {
public:
    // Creates a new file "tmp" + random characters + DefaultExt in the temporary folder. The file
    // is created exclusively, so nothing that already exists under that name is ever opened or
    // replaced. Raises EQvError when no file can be created.
    explicit TTempFileStream(const QString &DefaultExt = QString());
    // Deletes the file.
    ~TTempFileStream() override;

    QString FileName() const { return FFileName; }
    // Writes the text in code page 1251 (the 8-bit code page of the documents it carries); a
    // character the code page lacks becomes "?".
    void WriteString(const QString &Value);
    // Closes the file early so that another program can open it; the stream is not used afterwards.
    void Close();

private:
    QString FFileName;
};
