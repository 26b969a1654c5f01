// System errors as the classic error codes, with their fixed English texts.
#pragma once

#include <QString>

// The text of a system error code (errno values; -1 stands for the last error): for 0 the text
// alone, otherwise the text, " [0x%.4x]" and a full stop. The texts are fixed English ones, so
// they do not change with the C library's wording.
QString SystemErrorText(int Code = -1);
// The last system error (errno) as one of those codes.
int LastSystemError();
int SystemErrorCodeOfErrno(int Errno);
// The text alone, without trailing blanks and full stops (empty for unknown codes).
QString SystemMessage(int Code = -1);
