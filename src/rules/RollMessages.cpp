/*
 * Builds the fixed messages the roll rules show. Each function returns a Message made of a
 * bilingual text pair, an icon and a caption. Most have no icon and an empty caption. The
 * server-failure messages go through serverErrorBox instead, and the save and delete failures
 * carry an exclamation icon with a "Warning" caption. The texts are passed to bilingual in the
 * order written, and that order is not the same in every function.
 */
#include "rules/RollMessages.h"

namespace RollMessages
{

Message noBaseRoll()
{
    // The trailing blanks are part of each literal as it is passed to bilingual.
    return {bilingual(QStringLiteral("Knong co vai ban dau         "),
                      QStringLiteral("기준원단을 먼저 입력하세요! ")),
            MsgIcon::None, QString()};
}

Message noRollNumber()
{
    return {bilingual(QStringLiteral("Vui long nhap ma cuon vao   "),
                      QStringLiteral("단번을 입력하세요!          ")),
            MsgIcon::None, QString()};
}

Message sameRollTwice()
{
    return {bilingual(QStringLiteral("Ma cuon bi trung         "),
                      QStringLiteral("동일한 단번 입니다!      ")),
            MsgIcon::None, QString()};
}

Message existenceQueryFailed()
{
    // serverErrorBox builds the whole Message from the text pair alone, so no icon or caption is
    // set here.
    return serverErrorBox(bilingual(
        QStringLiteral("Server not connected, please contact the administrator        "),
        QStringLiteral("서버와의 연결이 원활하지 않습니다.  관리자에게 문의 하십시오. ")));
}

Message detailQueryFailed()
{
    // The same two texts as existenceQueryFailed, but passed in the opposite order.
    return serverErrorBox(bilingual(
        QStringLiteral("서버와의 연결이 원활하지 않습니다.  관리자에게 문의 하십시오. "),
        QStringLiteral("Server not connected, please contact the administrator        ")));
}

Message rollNotFound()
{
    return {bilingual(QStringLiteral("Chua san xuat             "),
                      QStringLiteral("단번이 존재하지 않습니다! ")),
            MsgIcon::None, QString()};
}

Message alreadyShipped()
{
    return {bilingual(QStringLiteral("Ma cuon da xuat kho                  "),
                      QStringLiteral("이미 출고된 단번 입니다. 확인하세요! ")),
            MsgIcon::None, QString()};
}

Message alreadyMerged()
{
    return {bilingual(QStringLiteral("La ma cuon vai noi                   "),
                      QStringLiteral("이미 병합된 단번 입니다. 확인하세요! ")),
            MsgIcon::None, QString()};
}

Message notInspected()
{
    return {bilingual(QStringLiteral("La ma cuon vai chua kiem        "),
                      QStringLiteral("미검단 단번 입니다. 확인하세요! ")),
            MsgIcon::None, QString()};
}

Message lotDiffers()
{
    // Here the first text is the Korean one, unlike most messages in this file.
    return {bilingual(QStringLiteral("LOT NO가 불일치 하면 등록 하실수 없습니다. "),
                      QStringLiteral("Neu so LOT khong dong nhat thi khong khai bao duoc ")),
            MsgIcon::None, QString()};
}

Message registerQueryFailed()
{
    // Both literals here start with a blank, which the existenceQueryFailed texts do not.
    return serverErrorBox(bilingual(
        QStringLiteral(" 서버와의 연결이 원활하지 않습니다.  관리자에게 문의 하십시오. "),
        QStringLiteral(" Server not connected, please contact the administrator        ")));
}

Message alreadyRecorded()
{
    return {bilingual(QStringLiteral("Ma cuon da duoc khai bao    "),
                      QStringLiteral("이미 등록된 단번 입니다 ")),
            MsgIcon::None, QString()};
}

Message insertFailed()
{
    // One of only two messages in this file that set an icon and a caption.
    return {bilingual(QStringLiteral(" 자료에 에러가 발생하여 저장하지 못했습니다. "),
                      QStringLiteral(" Can not complete.                           ")),
            MsgIcon::Exclamation, QStringLiteral("Warning")};
}

Message deleteFailed()
{
    return {bilingual(QStringLiteral(" 자료에 에러가 발생하여 삭제하지 못했습니다. "),
                      QStringLiteral(" Can not complete.                           ")),
            MsgIcon::Exclamation, QStringLiteral("Warning")};
}

Message codesDiffer()
{
    // The texts are passed in the order written, like the other plain messages, with no icon and
    // an empty caption.
    return {
        bilingual(QStringLiteral(
                      "Sai loai soi kieu det nen khong the noi duoc. Vui long kiem tra lai!. "),
                  QStringLiteral(
                      "사종, 조직이 틀리면 병합 할수 없습니다. 확인하세요!                   ")),
        MsgIcon::None, QString()};
}

Message loopLengthsDiffer()
{
    return {bilingual(QStringLiteral("Sai do dai loop         "),
                      QStringLiteral("루프장이 맞지 않습니다! ")),
            MsgIcon::None, QString()};
}

} // namespace RollMessages
