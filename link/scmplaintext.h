#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>

// Listens for text the device sends (0xFC, any set id). The text is the
// device's raw bytes, one character each: a listener that shows it must
// show it as plain text, never as markup. Sends nothing.
class ScmPlainText : public QObject
{
    Q_OBJECT

public:
    static constexpr uint8_t kMsgPlainText = 0xFC;

    explicit ScmPlainText(QObject *parent = nullptr);

public slots:
    void on_frameReceived(uint8_t msgId, uint8_t setId, QByteArray data);

signals:
    void sig_textResp(QString text);
};
