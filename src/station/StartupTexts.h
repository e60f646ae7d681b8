#pragma once

#include <QString>

// Texts of the start-up and shutdown boxes, exactly as the plant's stations show them.
namespace StartupTexts
{
using namespace Qt::StringLiterals;
inline const QString kAlreadyRunningKo = u"프로그램이 이미 실행중입니다.     "_s;
inline const QString kAlreadyRunningEn = u"The program is already running.     "_s;
inline const QString kInitFailedFirst = u"프로그램 초기화에 실패하여 강제종료됩니다."_s;
inline const QString kInitFailedSecond = u"프로그램 종료후 다시 시도해 주십시요."_s;
inline const QString kTitleError = u"에러"_s;
inline const QString kTitleWarning = u"Warning"_s;
} // namespace StartupTexts
