/*
 * Builds a value tile from its Designer form and styles both labels from two style-sheet templates
 * whose %1, %2 and %3 take the channel colour's red, green and blue. Each value setter only
 * replaces the value label's text in its own format, and both texts can be read back.
 */
#include "charts/valuewidget.h"

#include "ui_valuewidget.h"

#include <QPainter>
#include <QStyleOption>

// The two templates share the dark rgb(50, 50, 50) panel and differ only in font: bold 14 px for
// the header and 64 px for the value.
ValueWidget::ValueWidget(QWidget *parent, QString header, QString value, QColor color)
    : QWidget(parent), ui(new Ui_ValueWidget),
      headerStyle(QStringLiteral("QLabel { border-width: 0px; font: bold 14px; background-color: "
                                 "rgb(50, 50, 50); color: rgb(%1, %2, %3);}")),
      valueStyle(QStringLiteral("QLabel { border-width: 0px; font: 64px; background-color: "
                                "rgb(50, 50, 50); color: rgb(%1, %2, %3);}"))
{
    ui->setupUi(this);
    ui->headerLabel->setText(header);
    ui->valueLabel->setText(value);
    // The colour is applied after setupUi, because the labels exist only from then on.
    setColor(color);
}

ValueWidget::~ValueWidget()
{
    // The tile owns the form object and frees it; the labels setupUi created are children of the
    // tile and are deleted along with it.
    delete ui;
}

void ValueWidget::setColor(QColor color)
{
    // The arguments fill %1, %2 and %3 in order, so the colour (30, 144, 255) becomes rgb(30, 144,
    // 255) in both labels.
    ui->headerLabel->setStyleSheet(
        headerStyle.arg(color.red()).arg(color.green()).arg(color.blue()));
    ui->valueLabel->setStyleSheet(valueStyle.arg(color.red()).arg(color.green()).arg(color.blue()));
}

void ValueWidget::setByteValue(uint8_t value)
{
    ui->valueLabel->setText(QString::number(value));
}

void ValueWidget::setWordValue(uint16_t value)
{
    ui->valueLabel->setText(QString::number(value));
}

void ValueWidget::setFloatValue(float value)
{
    // For example, 23.456 shows as 23.5.
    ui->valueLabel->setText(QString::number(double(value), 'f', 1));
}

void ValueWidget::setTimeValue(QTime time)
{
    // Hours are not padded: one hour, five minutes and three seconds reads 1:05:03.
    ui->valueLabel->setText(time.toString(QStringLiteral("h:mm:ss")));
}

void ValueWidget::setHeader(QString header)
{
    ui->headerLabel->setText(header);
}

QString ValueWidget::headerText() const
{
    return ui->headerLabel->text();
}

QString ValueWidget::valueText() const
{
    return ui->valueLabel->text();
}

void ValueWidget::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // Drawing PE_Widget with the tile's style option paints the background and border that its
    // style sheet gives it.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
