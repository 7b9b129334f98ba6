#include "link/scmplaintext.h"

ScmPlainText::ScmPlainText(QObject *parent) : QObject(parent)
{
}

void ScmPlainText::on_frameReceived(uint8_t msgId, uint8_t, QByteArray data)
{
    if (msgId != kMsgPlainText)
        return;
    // Latin-1 maps every byte to one character, zero bytes included.
    emit sig_textResp(QString::fromLatin1(data));
}
