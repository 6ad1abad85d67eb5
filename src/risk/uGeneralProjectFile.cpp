// The assessment file is not read or written yet: both operations say so and change nothing.
#include "base/u_Errors.h"
#include "risk/uGeneralProject.h"

void TGeneralProject::SaveToFile(const QString &AFileName)
{
    throw EQvError(QStringLiteral("Запись файла оценки риска \"%1\" не поддерживается").arg(AFileName));
}

void TGeneralProject::LoadFromFile(const QString &AFileName)
{
    throw EQvError(QStringLiteral("Чтение файла оценки риска \"%1\" не поддерживается").arg(AFileName));
}
