#pragma once

#include <QColor>
#include <QString>
#include <QTime>
#include <QWidget>
#include <cstdint>

class Ui_ValueWidget;

// A value tile of the test page: a small header over a large value, both in
// the channel's colour on a dark panel.
class ValueWidget : public QWidget
{
    Q_OBJECT

public:
    ValueWidget(QWidget *parent, QString header, QString value, QColor color);
    ~ValueWidget() override;

    void setColor(QColor color);
    void setByteValue(uint8_t value);
    void setWordValue(uint16_t value);
    // One decimal.
    void setFloatValue(float value);
    // As "h:mm:ss".
    void setTimeValue(QTime time);
    void setHeader(QString header);

    QString headerText() const;
    QString valueText() const;

protected:
    // A plain QWidget subclass paints its style-sheet background only when
    // asked to.
    void paintEvent(QPaintEvent *event) override;

private:
    Ui_ValueWidget *ui = nullptr;
    QString headerStyle;
    QString valueStyle;
};
